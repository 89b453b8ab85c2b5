-- Each database gets the index its own planner answers the hours list from.
{IF PG}
-- The hours list of a short period reads NM_ACUMU by date alone: the date index carries every other
-- column the list reads, so a range is answered from the index (a period that is most of the table
-- is read by a scan).
DROP INDEX NM_ACUMU_FECHA;
CREATE INDEX NM_ACUMU_FECHA ON NM_ACUMU (COD_EMPR, FEC_ACUM)
    INCLUDE (COD_CONC, COD_EMPL, NRO_CONT, FEC_INIC, FEC_FINA, CAN_ACUM);
{FI}
{IF SQLite}
-- The hours list reads a company's hours of the chosen concepts in the order of its grouping: with
-- every column it reads in the index, the groups come one after another and nothing is sorted or
-- read from the table.
CREATE INDEX NM_ACUMU_GRUPO ON NM_ACUMU (COD_EMPR, COD_CONC, COD_EMPL, NRO_CONT, FEC_INIC, FEC_FINA,
                                         FEC_ACUM, CAN_ACUM);
{FI}
