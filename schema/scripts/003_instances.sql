-- The zappserver processes that work on this database, so that the survivors (and a new start) close
-- what a process that died left open: its sessions and the registry rows of its runs.
CREATE TABLE GN_SERVI (
    RMT_SERV INTEGER      NOT NULL PRIMARY KEY, -- the instance's number
    NOM_HOST VARCHAR(255) NOT NULL,             -- the host's name, for people
    NRO_PROC INTEGER      NOT NULL,             -- the process id on that host
    IDE_PROC VARCHAR(255) NOT NULL,             -- boot id/pid namespace/pid/start: where the pid means this process
    FEC_INIC TIMESTAMP    NOT NULL,
    FEC_LATI TIMESTAMP    NOT NULL              -- the last heartbeat, by the database's clock in UTC
);

-- The instance that holds an open session or works on a run; NULL once the run ended.
ALTER TABLE GN_SESIO ADD COLUMN RMT_SERV INTEGER;
ALTER TABLE GN_RGPRO ADD COLUMN RMT_SERV INTEGER;
-- The run a registry row is of, so that whether it reached payroll (NM_NOVHO.GUI_PROC) can be told.
ALTER TABLE GN_RGPRO ADD COLUMN GUI_PROC VARCHAR(38);
CREATE INDEX GN_SESIO_SERVIDOR ON GN_SESIO (RMT_SERV);
CREATE INDEX GN_RGPRO_SERVIDOR ON GN_RGPRO (RMT_SERV);

-- What servers without instances left behind (they are stopped for the upgrade): open sessions are
-- closed; runs still shown at work ended with the server, published when NM_NOVHO holds rows of the
-- session written after the run's last report.
UPDATE GN_SESIO SET FEC_FINA = CURRENT_TIMESTAMP WHERE FEC_FINA IS NULL;
UPDATE GN_RGPRO SET DES_RGPR = 'Proceso terminado: los registros quedaron publicados en nómina; el servidor se detuvo antes de informarlo.'
 WHERE DES_RGPR = 'Publicando en nómina'
   AND EXISTS (SELECT 1 FROM NM_NOVHO n WHERE n.COD_EMPR = GN_RGPRO.COD_EMPR AND n.RMT_IPRO = GN_RGPRO.RMT_IPRO
                                          AND n.ACT_HORA >= GN_RGPRO.FEC_RGPR);
UPDATE GN_RGPRO SET DES_RGPR = 'Proceso interrumpido: el servidor se detuvo antes de terminar; no se publicó nada.'
 WHERE DES_RGPR IN ('Validando horas', 'Publicando en nómina', 'Registrando errores');
