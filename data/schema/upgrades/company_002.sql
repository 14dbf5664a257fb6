-- The schema version moves from the database comment into a one-row table that
-- every later step raises in its own transaction.
CREATE TABLE SEMA_SURUMU (
    ID      SMALLINT NOT NULL,
    SURUM   INTEGER NOT NULL,
    CONSTRAINT PK_SEMA_SURUMU PRIMARY KEY (ID),
    CONSTRAINT CHK_SEMA_SURUMU_TEK CHECK (ID = 1)
);
