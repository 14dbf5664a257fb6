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
-- The triggers at the end keep the values every client must agree on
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

   Headers (IRSALIYE_UST, SATIS_FATURASI_UST)
     *_BI  before insert: series, number, date, time (and FATURA_IRSALIYE
           of a waybill) where left NULL, customer copy when
           CARI_KART_ID is given, totals from the lines.
     *_BU  before update: customer copy when CARI_KART_ID changes to a
           non-NULL value, totals from the lines, so stale totals written
           back by a client are never stored.
     SATIS_FATURASI_UST_AD  after delete: frees the waybills of the invoice.

   Lines (IRSALIYE_ALT, SATIS_FATURASI_ALT)
     *_BIU   before insert or update: product copy when STOK_KART_ID is set
             or changed to a product (not NULL, not 0), then the amounts.
     *_AIUD  after insert, update or delete: touches the header row(s) so
             that *_BU of the header recomputes the totals.

   Line amounts (NULL counts as 0, ROUND is half away from zero):
     TUTAR          = ROUND(MIKTAR * BIRIM_FIYAT, 2)
     INDIRIM_TUTARI = ROUND(TUTAR * ISKONTO_ORANI / 100, 2)
     MATRAH         = TUTAR - INDIRIM_TUTARI
     KDV_TUTARI     = ROUND(MATRAH * KDV_ORANI / 100, 2)
     KDVLI_MATRAH   = MATRAH + KDV_TUTARI

   Notes on dialect 3 exact arithmetic, which these formulas rely on:
   - x * y has the sum of the two scales, and x / y also gets the sum of the two
     scales and drops further digits toward zero. TUTAR(,2) * rate(,2) / 100
     is therefore carried to 4 places. Dropping digits toward zero beyond
     the 3rd place never moves a value across a half-kurus boundary, so the
     ROUND to 2 places is exact.
   - MIKTAR(,4) * BIRIM_FIYAT(,6) has scale 10 in a 64-bit integer and
     overflows once the product passes about 922 million. TUTAR is therefore
     computed as MIKTAR * (price cut to 2 places) + MIKTAR * (rest of the
     price), the second part cut toward zero to 6 places. Both parts have
     the sign of the product, so the sum cut to 6 places rounds to the same
     kurus as the exact product, and a line may reach about 9.2e12.
     (CAST to fewer decimals rounds rather than cuts, hence the TRUNC.)
   --------------------------------------------------------------------- */

SET TERM ^ ;

-- Waybill header, before insert.
CREATE TRIGGER IRSALIYE_UST_BI FOR IRSALIYE_UST
ACTIVE BEFORE INSERT POSITION 0
AS
    DECLARE VARIABLE V_SERI VARCHAR(10);
    DECLARE VARIABLE V_NO INTEGER;
BEGIN
    -- Series and number: the current waybill counter in the settings row.
    IF (NEW.SERI IS NULL OR NEW.EVRAK_NO IS NULL) THEN
    BEGIN
        SELECT FIRST 1 T.IRSALIYE_SERI, T.IRSALIYE_NO
          FROM TANIMLAR T
         ORDER BY T.ID
          INTO :V_SERI, :V_NO;
        IF (NEW.SERI IS NULL) THEN NEW.SERI = V_SERI;
        IF (NEW.EVRAK_NO IS NULL) THEN NEW.EVRAK_NO = V_NO;
    END
    IF (NEW.TARIH IS NULL) THEN NEW.TARIH = CURRENT_DATE;
    IF (NEW.SAAT IS NULL) THEN NEW.SAAT = CURRENT_TIME;
    IF (NEW.FATURA_IRSALIYE IS NULL) THEN NEW.FATURA_IRSALIYE = 'I';

    -- Customer copy.
    IF (NEW.CARI_KART_ID IS NOT NULL) THEN
        SELECT C.CARI_KODU, C.UNVANI, C.ADRES_1, C.ADRES_2,
               C.VERGI_DAIRESI, C.VERGI_NO, C.OZEL_KOD
          FROM CARI_KART C
         WHERE C.ID = NEW.CARI_KART_ID
          INTO NEW.CARI_KODU, NEW.UNVANI, NEW.ADRES_1, NEW.ADRES_2,
               NEW.VERGI_DAIRESI, NEW.VERGI_NO, NEW.OZEL_KOD;

    -- Totals (0 for a new document without lines).
    SELECT COALESCE(SUM(L.TUTAR), 0), COALESCE(SUM(L.INDIRIM_TUTARI), 0),
           COALESCE(SUM(L.KDV_TUTARI), 0), COALESCE(SUM(L.KDVLI_MATRAH), 0)
      FROM IRSALIYE_ALT L
     WHERE L.IRSALIYE_ID = NEW.ID
      INTO NEW.ARA_TOPLAM, NEW.ISKONTO_TOPLAM,
           NEW.KDV_TOPLAM, NEW.GENEL_TOPLAM;
END^

-- Waybill header, before update.
CREATE TRIGGER IRSALIYE_UST_BU FOR IRSALIYE_UST
ACTIVE BEFORE UPDATE POSITION 0
AS
BEGIN
    -- Customer copy, only when the customer changes.
    IF (NEW.CARI_KART_ID IS NOT NULL
        AND NEW.CARI_KART_ID IS DISTINCT FROM OLD.CARI_KART_ID) THEN
        SELECT C.CARI_KODU, C.UNVANI, C.ADRES_1, C.ADRES_2,
               C.VERGI_DAIRESI, C.VERGI_NO, C.OZEL_KOD
          FROM CARI_KART C
         WHERE C.ID = NEW.CARI_KART_ID
          INTO NEW.CARI_KODU, NEW.UNVANI, NEW.ADRES_1, NEW.ADRES_2,
               NEW.VERGI_DAIRESI, NEW.VERGI_NO, NEW.OZEL_KOD;

    -- Totals always come from the lines.
    SELECT COALESCE(SUM(L.TUTAR), 0), COALESCE(SUM(L.INDIRIM_TUTARI), 0),
           COALESCE(SUM(L.KDV_TUTARI), 0), COALESCE(SUM(L.KDVLI_MATRAH), 0)
      FROM IRSALIYE_ALT L
     WHERE L.IRSALIYE_ID = NEW.ID
      INTO NEW.ARA_TOPLAM, NEW.ISKONTO_TOPLAM,
           NEW.KDV_TOPLAM, NEW.GENEL_TOPLAM;
END^

-- Waybill line, before insert or update.
CREATE TRIGGER IRSALIYE_ALT_BIU FOR IRSALIYE_ALT
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
    DECLARE VARIABLE V_FIYAT_2 NUMERIC(18,2);
BEGIN
    -- Product copy, only when a product is chosen or changed.
    IF (NEW.STOK_KART_ID IS NOT NULL AND NEW.STOK_KART_ID <> 0
        AND (INSERTING OR NEW.STOK_KART_ID IS DISTINCT FROM OLD.STOK_KART_ID)) THEN
        SELECT S.STOK_KODU, S.STOK_ADI, S.BIRIM, S.KDV, S.BIRIM_FIYAT
          FROM STOK_KARTI S
         WHERE S.ID = NEW.STOK_KART_ID
          INTO NEW.STOK_KODU, NEW.STOK_ADI, NEW.BIRIM, NEW.KDV_ORANI,
               NEW.BIRIM_FIYAT;

    -- Amounts. V_FIYAT_2 is the price cut toward zero to 2 places.
    V_FIYAT_2 = TRUNC(COALESCE(NEW.BIRIM_FIYAT, 0), 2);
    NEW.TUTAR = ROUND(
          COALESCE(NEW.MIKTAR, 0) * V_FIYAT_2
        + CAST(TRUNC(COALESCE(NEW.MIKTAR, 0)
                     * (COALESCE(NEW.BIRIM_FIYAT, 0) - V_FIYAT_2), 6)
               AS NUMERIC(18,6)), 2);
    NEW.INDIRIM_TUTARI = ROUND(NEW.TUTAR * COALESCE(NEW.ISKONTO_ORANI, 0) / 100, 2);
    NEW.MATRAH = NEW.TUTAR - NEW.INDIRIM_TUTARI;
    NEW.KDV_TUTARI = ROUND(NEW.MATRAH * COALESCE(NEW.KDV_ORANI, 0) / 100, 2);
    NEW.KDVLI_MATRAH = NEW.MATRAH + NEW.KDV_TUTARI;
END^

-- Waybill line, after insert, update or delete: let the header recompute.
CREATE TRIGGER IRSALIYE_ALT_AIUD FOR IRSALIYE_ALT
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
    IF (NOT DELETING AND NEW.IRSALIYE_ID IS NOT NULL) THEN
        UPDATE IRSALIYE_UST H SET H.ARA_TOPLAM = H.ARA_TOPLAM
         WHERE H.ID = NEW.IRSALIYE_ID;
    IF (NOT INSERTING AND OLD.IRSALIYE_ID IS NOT NULL
        AND (DELETING OR OLD.IRSALIYE_ID IS DISTINCT FROM NEW.IRSALIYE_ID)) THEN
        UPDATE IRSALIYE_UST H SET H.ARA_TOPLAM = H.ARA_TOPLAM
         WHERE H.ID = OLD.IRSALIYE_ID;
END^

-- Invoice header, before insert.
CREATE TRIGGER SATIS_FATURASI_UST_BI FOR SATIS_FATURASI_UST
ACTIVE BEFORE INSERT POSITION 0
AS
    DECLARE VARIABLE V_SERI VARCHAR(10);
    DECLARE VARIABLE V_NO INTEGER;
BEGIN
    -- Series and number: the current invoice counter in the settings row.
    IF (NEW.SERI IS NULL OR NEW.EVRAK_NO IS NULL) THEN
    BEGIN
        SELECT FIRST 1 T.SERI, T.FATURA_NO
          FROM TANIMLAR T
         ORDER BY T.ID
          INTO :V_SERI, :V_NO;
        IF (NEW.SERI IS NULL) THEN NEW.SERI = V_SERI;
        IF (NEW.EVRAK_NO IS NULL) THEN NEW.EVRAK_NO = V_NO;
    END
    IF (NEW.TARIH IS NULL) THEN NEW.TARIH = CURRENT_DATE;
    IF (NEW.SAAT IS NULL) THEN NEW.SAAT = CURRENT_TIME;

    -- Customer copy.
    IF (NEW.CARI_KART_ID IS NOT NULL) THEN
        SELECT C.CARI_KODU, C.UNVANI, C.ADRES_1, C.ADRES_2,
               C.VERGI_DAIRESI, C.VERGI_NO, C.OZEL_KOD
          FROM CARI_KART C
         WHERE C.ID = NEW.CARI_KART_ID
          INTO NEW.CARI_KODU, NEW.UNVANI, NEW.ADRES_1, NEW.ADRES_2,
               NEW.VERGI_DAIRESI, NEW.VERGI_NO, NEW.OZEL_KOD;

    -- Totals (0 for a new document without lines).
    SELECT COALESCE(SUM(L.TUTAR), 0), COALESCE(SUM(L.INDIRIM_TUTARI), 0),
           COALESCE(SUM(L.KDV_TUTARI), 0), COALESCE(SUM(L.KDVLI_MATRAH), 0)
      FROM SATIS_FATURASI_ALT L
     WHERE L.FATURA_ID = NEW.ID
      INTO NEW.ARA_TOPLAM, NEW.ISKONTO_TOPLAM,
           NEW.KDV_TOPLAM, NEW.GENEL_TOPLAM;
END^

-- Invoice header, before update.
CREATE TRIGGER SATIS_FATURASI_UST_BU FOR SATIS_FATURASI_UST
ACTIVE BEFORE UPDATE POSITION 0
AS
BEGIN
    -- Customer copy, only when the customer changes.
    IF (NEW.CARI_KART_ID IS NOT NULL
        AND NEW.CARI_KART_ID IS DISTINCT FROM OLD.CARI_KART_ID) THEN
        SELECT C.CARI_KODU, C.UNVANI, C.ADRES_1, C.ADRES_2,
               C.VERGI_DAIRESI, C.VERGI_NO, C.OZEL_KOD
          FROM CARI_KART C
         WHERE C.ID = NEW.CARI_KART_ID
          INTO NEW.CARI_KODU, NEW.UNVANI, NEW.ADRES_1, NEW.ADRES_2,
               NEW.VERGI_DAIRESI, NEW.VERGI_NO, NEW.OZEL_KOD;

    -- Totals always come from the lines.
    SELECT COALESCE(SUM(L.TUTAR), 0), COALESCE(SUM(L.INDIRIM_TUTARI), 0),
           COALESCE(SUM(L.KDV_TUTARI), 0), COALESCE(SUM(L.KDVLI_MATRAH), 0)
      FROM SATIS_FATURASI_ALT L
     WHERE L.FATURA_ID = NEW.ID
      INTO NEW.ARA_TOPLAM, NEW.ISKONTO_TOPLAM,
           NEW.KDV_TOPLAM, NEW.GENEL_TOPLAM;
END^

-- Invoice header, after delete: its waybills stand alone again.
CREATE TRIGGER SATIS_FATURASI_UST_AD FOR SATIS_FATURASI_UST
ACTIVE AFTER DELETE POSITION 0
AS
BEGIN
    UPDATE IRSALIYE_UST I
       SET I.FATURA_IRSALIYE = 'I', I.FATURA_ID = NULL
     WHERE I.FATURA_ID = OLD.ID;
END^

-- Invoice line, before insert or update.
CREATE TRIGGER SATIS_FATURASI_ALT_BIU FOR SATIS_FATURASI_ALT
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
    DECLARE VARIABLE V_FIYAT_2 NUMERIC(18,2);
BEGIN
    -- Product copy, only when a product is chosen or changed.
    IF (NEW.STOK_KART_ID IS NOT NULL AND NEW.STOK_KART_ID <> 0
        AND (INSERTING OR NEW.STOK_KART_ID IS DISTINCT FROM OLD.STOK_KART_ID)) THEN
        SELECT S.STOK_KODU, S.STOK_ADI, S.BIRIM, S.KDV, S.BIRIM_FIYAT
          FROM STOK_KARTI S
         WHERE S.ID = NEW.STOK_KART_ID
          INTO NEW.STOK_KODU, NEW.STOK_ADI, NEW.BIRIM, NEW.KDV_ORANI,
               NEW.BIRIM_FIYAT;

    -- Amounts. V_FIYAT_2 is the price cut toward zero to 2 places.
    V_FIYAT_2 = TRUNC(COALESCE(NEW.BIRIM_FIYAT, 0), 2);
    NEW.TUTAR = ROUND(
          COALESCE(NEW.MIKTAR, 0) * V_FIYAT_2
        + CAST(TRUNC(COALESCE(NEW.MIKTAR, 0)
                     * (COALESCE(NEW.BIRIM_FIYAT, 0) - V_FIYAT_2), 6)
               AS NUMERIC(18,6)), 2);
    NEW.INDIRIM_TUTARI = ROUND(NEW.TUTAR * COALESCE(NEW.ISKONTO_ORANI, 0) / 100, 2);
    NEW.MATRAH = NEW.TUTAR - NEW.INDIRIM_TUTARI;
    NEW.KDV_TUTARI = ROUND(NEW.MATRAH * COALESCE(NEW.KDV_ORANI, 0) / 100, 2);
    NEW.KDVLI_MATRAH = NEW.MATRAH + NEW.KDV_TUTARI;
END^

-- Invoice line, after insert, update or delete: let the header recompute.
CREATE TRIGGER SATIS_FATURASI_ALT_AIUD FOR SATIS_FATURASI_ALT
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
    IF (NOT DELETING AND NEW.FATURA_ID IS NOT NULL) THEN
        UPDATE SATIS_FATURASI_UST H SET H.ARA_TOPLAM = H.ARA_TOPLAM
         WHERE H.ID = NEW.FATURA_ID;
    IF (NOT INSERTING AND OLD.FATURA_ID IS NOT NULL
        AND (DELETING OR OLD.FATURA_ID IS DISTINCT FROM NEW.FATURA_ID)) THEN
        UPDATE SATIS_FATURASI_UST H SET H.ARA_TOPLAM = H.ARA_TOPLAM
         WHERE H.ID = OLD.FATURA_ID;
END^

SET TERM ; ^
