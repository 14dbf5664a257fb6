COMMENT ON DATABASE IS 'korvan-schema directory 1';

-- Company directory database: the list of companies (each with its own
-- company database at DATA_YOL) and the users of the program.
--
-- Rows of both tables are numbered from the one generator GEN_FIRMA_TANIM_ID:
-- the program writes NEXT VALUE FOR GEN_FIRMA_TANIM_ID into ID itself.

-- Companies.
CREATE TABLE FIRMA_TANIM (
    ID              INTEGER NOT NULL,
    FIRMA_KODU      VARCHAR(30),
    UNVANI          VARCHAR(200),
    ADRES_1         VARCHAR(100),
    ADRES_2         VARCHAR(100),
    POSTA_KODU      VARCHAR(10),
    ILCE            VARCHAR(50),
    IL              VARCHAR(50),
    TELEFON_1       VARCHAR(20),
    TELEFON_2       VARCHAR(20),
    FAKS            VARCHAR(20),
    GSM             VARCHAR(20),
    VERGI_DAIRESI   VARCHAR(50),
    VERGI_NO        VARCHAR(20),
    WEB_ADRESI      VARCHAR(100),
    EMAIL_ADRESI    VARCHAR(100),
    OZEL_ALAN_1     VARCHAR(100),
    OZEL_ALAN_2     VARCHAR(100),
    OZEL_ALAN_3     VARCHAR(100),
    OZEL_ALAN_4     VARCHAR(100),
    DATA_YOL        VARCHAR(100),
    NOTLAR          BLOB SUB_TYPE TEXT,
    CONSTRAINT PK_FIRMA_TANIM PRIMARY KEY (ID)
);

-- Users. SIFRE holds the Argon2id hash string of the password, never the
-- password. The permission columns hold flag strings.
CREATE TABLE KULLANICI (
    ID              INTEGER NOT NULL,
    KULLANICI_ADI   VARCHAR(50),
    SIFRE           VARCHAR(255),
    EKLE            VARCHAR(5),
    SIL             VARCHAR(5),
    DEGISTIR        VARCHAR(5),
    INCELE          VARCHAR(5),
    YONETICI        VARCHAR(5),
    CONSTRAINT PK_KULLANICI PRIMARY KEY (ID)
);

-- A new sequence stands at 0, so its first NEXT VALUE is 1.
CREATE SEQUENCE GEN_FIRMA_TANIM_ID;
