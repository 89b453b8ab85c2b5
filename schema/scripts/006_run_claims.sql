-- The runs of the hours process at work, one row each, so that the servers sharing this database run
-- one at a time per company and period, and a cancel asked on any of them reaches the one that runs it.
-- A row belongs to its server (GN_SERVI): a server that is gone holds nothing.
CREATE TABLE GN_EJECU (
    COD_EMPR SMALLINT    NOT NULL,
    GUI_PROC VARCHAR(38) NOT NULL, -- the run
    FEC_DESD TIMESTAMP   NOT NULL, -- the run's period
    FEC_HAST TIMESTAMP   NOT NULL,
    COD_PROH SMALLINT    NOT NULL, -- the ordinary-hours prototype
    COD_PROS SMALLINT    NOT NULL, -- the overtime prototype
    RMT_IPRO INTEGER     NOT NULL, -- the session the run works under
    COD_USUA VARCHAR(8)  NOT NULL,
    RMT_SERV INTEGER     NOT NULL, -- the server that runs it
    FEC_INIC TIMESTAMP   NOT NULL, -- since when, by the server's clock
    IND_CANC CHAR(1)     NOT NULL, -- 'S' once a cancel was asked
    PRIMARY KEY (COD_EMPR, GUI_PROC)
);
CREATE INDEX GN_EJECU_SERVIDOR ON GN_EJECU (RMT_SERV);
