COMMENT ON DATABASE IS 'korvan-schema company 1';

-- Company database template: customers, products, customer prices,
-- settings, waybills and sales invoices.
--
-- Every table has an INTEGER primary key ID. The program draws the value
-- from the generator of the table (NEXT VALUE FOR GEN_<TABLE>_ID) and writes it
-- into ID itself. No trigger fills ID.
--
-- There are no foreign keys: the program deletes dependent rows itself, and
-- a STOK_KART_ID of 0 on a line means "no product chosen yet".
--
-- The triggers (document_triggers.sql) keep the values every client must agree on
-- (document series/numbers, customer and product copies, line amounts and
-- header totals) inside the database.


/* ---------------------------------------------------------------------
   Tables
   --------------------------------------------------------------------- */

-- Customers.
CREATE TABLE CARI_KART (
    ID              INTEGER NOT NULL,
    CARI_KODU       VARCHAR(30),
    UNVANI          VARCHAR(100),
    OZEL_KOD        VARCHAR(50),
    ADRES_1         VARCHAR(100),
    ADRES_2         VARCHAR(100),
    VERGI_DAIRESI   VARCHAR(50),
    VERGI_NO        VARCHAR(20),
    CONSTRAINT PK_CARI_KART PRIMARY KEY (ID)
);

-- Products. KDV is the VAT rate in percent.
CREATE TABLE STOK_KARTI (
    ID              INTEGER NOT NULL,
    STOK_KODU       VARCHAR(30),
    STOK_ADI        VARCHAR(100),
    KDV             NUMERIC(9,2),
    BIRIM           VARCHAR(20),
    BIRIM_FIYAT     NUMERIC(18,6),
    CONSTRAINT PK_STOK_KARTI PRIMARY KEY (ID)
);

-- Prices agreed with a customer for a product.
CREATE TABLE CARI_STOK_FIYAT (
    ID              INTEGER NOT NULL,
    CARI_KART_ID    INTEGER,
    STOK_KART_ID    INTEGER,
    MIKTAR          NUMERIC(18,4),
    FIYAT           NUMERIC(18,6),
    CONSTRAINT PK_CARI_STOK_FIYAT PRIMARY KEY (ID)
);

-- Company settings, exactly one row. FATURA_NO and IRSALIYE_NO are
-- the next invoice and waybill numbers: a new document takes the current
-- value and the program raises the counter afterwards.
CREATE TABLE TANIMLAR (
    ID              INTEGER NOT NULL,
    FATURA_NO       INTEGER,
    DIP_NOT_1       VARCHAR(200),
    DIP_NOT_2       VARCHAR(200),
    GENEL_NOT       VARCHAR(2000),
    SERI            VARCHAR(10),
    IRSALIYE_NO     INTEGER,
    IRSALIYE_SERI   VARCHAR(10),
    PARA_ONDALIK    INTEGER,
    MIKTAR_ONDALIK  INTEGER,
    VARSAYILAN_KDV  NUMERIC(9,2),
    CONSTRAINT PK_TANIMLAR PRIMARY KEY (ID)
);

-- Waybill headers. FATURA_ID points to the invoice made from the waybill.
-- FATURA_IRSALIYE is I while the waybill stands alone and F once it
-- has been invoiced.
CREATE TABLE IRSALIYE_UST (
    ID              INTEGER NOT NULL,
    CARI_KART_ID    INTEGER,
    TARIH           DATE,
    EVRAK_NO        INTEGER,
    VADE_TARIHI     DATE,
    VADE            INTEGER,
    SEVK_TARIHI     DATE,
    SEVK_NO         VARCHAR(20),
    OZEL_ALAN       VARCHAR(50),
    CARI_KODU       VARCHAR(30),
    UNVANI          VARCHAR(100),
    ADRES_1         VARCHAR(100),
    ADRES_2         VARCHAR(100),
    VERGI_DAIRESI   VARCHAR(50),
    VERGI_NO        VARCHAR(20),
    ARA_TOPLAM      NUMERIC(18,2),
    ISKONTO_TOPLAM  NUMERIC(18,2),
    KDV_TOPLAM      NUMERIC(18,2),
    GENEL_TOPLAM    NUMERIC(18,2),
    OZEL_KOD        VARCHAR(50),
    SERI            VARCHAR(10),
    TESLIM_EDEN     VARCHAR(50),
    TESLIM_ALAN     VARCHAR(50),
    SAAT            TIME,
    FATURA_ID       INTEGER,
    FATURA_IRSALIYE VARCHAR(2),
    CONSTRAINT PK_IRSALIYE_UST PRIMARY KEY (ID)
);

-- Waybill lines.
CREATE TABLE IRSALIYE_ALT (
    ID              INTEGER NOT NULL,
    TARIH           DATE,
    IRSALIYE_ID     INTEGER,
    STOK_KART_ID    INTEGER DEFAULT 0,
    STOK_KODU       VARCHAR(30),
    STOK_ADI        VARCHAR(100),
    MIKTAR          NUMERIC(18,4),
    BIRIM           VARCHAR(20),
    BIRIM_FIYAT     NUMERIC(18,6),
    ISKONTO_ORANI   NUMERIC(9,2),
    KDV_ORANI       NUMERIC(9,2),
    TUTAR           NUMERIC(18,2),
    INDIRIM_TUTARI  NUMERIC(18,2),
    MATRAH          NUMERIC(18,2),
    KDV_TUTARI      NUMERIC(18,2),
    KDVLI_MATRAH    NUMERIC(18,2),
    CONSTRAINT PK_IRSALIYE_ALT PRIMARY KEY (ID)
);

-- Sales invoice headers. Same columns as a waybill header up to SAAT.
CREATE TABLE SATIS_FATURASI_UST (
    ID              INTEGER NOT NULL,
    CARI_KART_ID    INTEGER,
    TARIH           DATE,
    EVRAK_NO        INTEGER,
    VADE_TARIHI     DATE,
    VADE            INTEGER,
    SEVK_TARIHI     DATE,
    SEVK_NO         VARCHAR(20),
    OZEL_ALAN       VARCHAR(50),
    CARI_KODU       VARCHAR(30),
    UNVANI          VARCHAR(100),
    ADRES_1         VARCHAR(100),
    ADRES_2         VARCHAR(100),
    VERGI_DAIRESI   VARCHAR(50),
    VERGI_NO        VARCHAR(20),
    ARA_TOPLAM      NUMERIC(18,2),
    ISKONTO_TOPLAM  NUMERIC(18,2),
    KDV_TOPLAM      NUMERIC(18,2),
    GENEL_TOPLAM    NUMERIC(18,2),
    OZEL_KOD        VARCHAR(50),
    SERI            VARCHAR(10),
    TESLIM_EDEN     VARCHAR(50),
    TESLIM_ALAN     VARCHAR(50),
    SAAT            TIME,
    FATURA_DURUM    VARCHAR(2),
    CONSTRAINT PK_SATIS_FATURASI_UST PRIMARY KEY (ID)
);

-- Sales invoice lines.
CREATE TABLE SATIS_FATURASI_ALT (
    ID              INTEGER NOT NULL,
    TARIH           DATE,
    FATURA_ID       INTEGER,
    STOK_KART_ID    INTEGER DEFAULT 0,
    STOK_KODU       VARCHAR(30),
    STOK_ADI        VARCHAR(100),
    MIKTAR          NUMERIC(18,4),
    BIRIM           VARCHAR(20),
    BIRIM_FIYAT     NUMERIC(18,6),
    ISKONTO_ORANI   NUMERIC(9,2),
    KDV_ORANI       NUMERIC(9,2),
    TUTAR           NUMERIC(18,2),
    INDIRIM_TUTARI  NUMERIC(18,2),
    MATRAH          NUMERIC(18,2),
    KDV_TUTARI      NUMERIC(18,2),
    KDVLI_MATRAH    NUMERIC(18,2),
    CONSTRAINT PK_SATIS_FATURASI_ALT PRIMARY KEY (ID)
);


/* ---------------------------------------------------------------------
   Indexes on the link columns (no foreign keys, see above)
   --------------------------------------------------------------------- */

CREATE INDEX IDX_CARI_STOK_FIYAT_CARI ON CARI_STOK_FIYAT (CARI_KART_ID);
CREATE INDEX IDX_IRSALIYE_UST_CARI ON IRSALIYE_UST (CARI_KART_ID);
CREATE INDEX IDX_IRSALIYE_UST_FATURA ON IRSALIYE_UST (FATURA_ID);
CREATE INDEX IDX_SATIS_FATURASI_UST_CARI ON SATIS_FATURASI_UST (CARI_KART_ID);
CREATE INDEX IDX_IRSALIYE_ALT_IRSALIYE ON IRSALIYE_ALT (IRSALIYE_ID);
CREATE INDEX IDX_SATIS_FATURASI_ALT_FATURA ON SATIS_FATURASI_ALT (FATURA_ID);


/* ---------------------------------------------------------------------
   Generators: a new sequence stands at 0, so its first NEXT VALUE is 1.
   --------------------------------------------------------------------- */

CREATE SEQUENCE GEN_CARI_KART_ID;
CREATE SEQUENCE GEN_STOK_KARTI_ID;
CREATE SEQUENCE GEN_CARI_STOK_FIYAT_ID;
CREATE SEQUENCE GEN_TANIMLAR_ID;
CREATE SEQUENCE GEN_IRSALIYE_UST_ID;
CREATE SEQUENCE GEN_IRSALIYE_ALT_ID;
CREATE SEQUENCE GEN_SATIS_FATURASI_UST_ID;
CREATE SEQUENCE GEN_SATIS_FATURASI_ALT_ID;


/* ---------------------------------------------------------------------
   The settings row. Its ID is drawn from GEN_TANIMLAR_ID (giving 1), which
   leaves the next value of the generator at 2 on every server version.
   --------------------------------------------------------------------- */

INSERT INTO TANIMLAR (ID, FATURA_NO, IRSALIYE_NO, SERI, IRSALIYE_SERI,
                      PARA_ONDALIK, MIKTAR_ONDALIK, VARSAYILAN_KDV)
VALUES (NEXT VALUE FOR GEN_TANIMLAR_ID, 1, 1, 'A', 'A', 2, 0, 20);


/* ---------------------------------------------------------------------
   Triggers

   The triggers of the documents (series and number, customer and product
   copies, line amounts, header totals) are written once for both kinds in
   document_triggers.sql, which the upgrade steps every new database runs right
   after this script put in place.

   SATIS_FATURASI_UST_AD  after delete: frees the waybills of the invoice.
   --------------------------------------------------------------------- */

SET TERM ^ ;

-- Invoice header, after delete: its waybills stand alone again.
CREATE TRIGGER SATIS_FATURASI_UST_AD FOR SATIS_FATURASI_UST
ACTIVE AFTER DELETE POSITION 0
AS
BEGIN
    UPDATE IRSALIYE_UST I
       SET I.FATURA_IRSALIYE = 'I', I.FATURA_ID = NULL
     WHERE I.FATURA_ID = OLD.ID;
END^

SET TERM ; ^
