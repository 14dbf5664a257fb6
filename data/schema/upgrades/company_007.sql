-- Electronic documents (UBL-TR). Customers: whether the buyer is registered for e-Fatura
-- (EFATURA_MUKELLEFI 1) and the alias of its mailbox there.
ALTER TABLE CARI_KART
    ADD EFATURA_MUKELLEFI     SMALLINT DEFAULT 0,
    ADD POSTA_KUTUSU_ETIKETI  VARCHAR(100);

-- A waybill's transport: the despatch time beside SEVK_TARIHI, the driver or else the carrier
-- (with its province and district; the vehicle
-- plate is OZEL_ALAN). Both headers: the e-document's UUID (ETTN) and number,
-- given once by the export, and the mark of a document changed after it was exported.
ALTER TABLE IRSALIYE_UST
    ADD SEVK_SAATI        TIME,
    ADD SOFOR_ADI         VARCHAR(50),
    ADD SOFOR_SOYADI      VARCHAR(50),
    ADD SOFOR_TCKN        VARCHAR(11),
    ADD TASIYICI_UNVANI   VARCHAR(100),
    ADD TASIYICI_VERGI_NO VARCHAR(11),
    ADD TASIYICI_IL       VARCHAR(50),
    ADD TASIYICI_ILCE     VARCHAR(50),
    ADD EBELGE_ETTN       VARCHAR(36),
    ADD EBELGE_NO         VARCHAR(16),
    ADD EBELGE_DEGISTI    SMALLINT DEFAULT 0;

ALTER TABLE SATIS_FATURASI_UST
    ADD EBELGE_ETTN       VARCHAR(36),
    ADD EBELGE_NO         VARCHAR(16),
    ADD EBELGE_DEGISTI    SMALLINT DEFAULT 0;

CREATE UNIQUE INDEX IDX_IRSALIYE_UST_EBELGE_NO ON IRSALIYE_UST (EBELGE_NO);
CREATE UNIQUE INDEX IDX_FATURA_UST_EBELGE_NO ON SATIS_FATURASI_UST (EBELGE_NO);

-- Settings: the three characters before the year in an e-document number, and the VAT
-- exemption code a 0 % line gets when the export is not given one.
ALTER TABLE TANIMLAR
    ADD EBELGE_ONEK        VARCHAR(3) DEFAULT 'KRV',
    ADD EBELGE_ISTISNA_KODU VARCHAR(3);

-- The last e-document number given per document kind (BELGE: F invoices, I waybills),
-- prefix and year: a number is taken by raising its row in the unit of work that stores it on
-- the document, so each kind's numbers have no gaps.
CREATE TABLE EBELGE_SAYAC (
    BELGE   CHAR(1) NOT NULL,
    ONEK    VARCHAR(3) NOT NULL,
    YIL     SMALLINT NOT NULL,
    SON_NO  INTEGER NOT NULL,
    CONSTRAINT PK_EBELGE_SAYAC PRIMARY KEY (BELGE, ONEK, YIL)
);

-- The products' free-text units and their UN/ECE Recommendation 20 codes.
CREATE TABLE BIRIM_KODU (
    ID      INTEGER NOT NULL,
    BIRIM   VARCHAR(20),
    KOD     VARCHAR(3),
    CONSTRAINT PK_BIRIM_KODU PRIMARY KEY (ID)
);

CREATE SEQUENCE GEN_BIRIM_KODU_ID;
