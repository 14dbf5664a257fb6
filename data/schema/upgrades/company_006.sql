-- The company's logo travels with its own database (and so works on a server): one row, kept
-- as PNG. The other details of the company stay in the directory's FIRMA_TANIM.
CREATE TABLE FIRMA_LOGO (
    ID      SMALLINT NOT NULL,
    LOGO    BLOB SUB_TYPE BINARY,
    CONSTRAINT PK_FIRMA_LOGO PRIMARY KEY (ID),
    CONSTRAINT CHK_FIRMA_LOGO_TEK CHECK (ID = 1)
);
