-- e-Documents as fixed facts of the books.
-- Settings: e-Fatura keeps EBELGE_ONEK (so documents already exported keep their numbers);
-- e-Arşiv Fatura and e-İrsaliye get prefixes of their own, so that the three series never
-- collide in one folder.
ALTER TABLE TANIMLAR
    ADD EARSIV_ONEK    VARCHAR(3) DEFAULT 'KRA',
    ADD EIRSALIYE_ONEK VARCHAR(3) DEFAULT 'KRI';

-- A counter's latest document date: a later number never carries an earlier date.
-- BELGE: F e-Fatura, A e-Arşiv Fatura, I e-İrsaliye.
ALTER TABLE EBELGE_SAYAC
    ADD SON_TARIH DATE;

-- What the e-document was made as (its profile: TEMELFATURA, TICARIFATURA, EARSIVFATURA,
-- TEMELIRSALIYE).
ALTER TABLE IRSALIYE_UST
    ADD EBELGE_PROFIL VARCHAR(20);

ALTER TABLE SATIS_FATURASI_UST
    ADD EBELGE_PROFIL VARCHAR(20);

-- The very file each e-document number was written as, so that a second export writes the
-- same document whatever changed around it since (the customer's flag, the company's
-- address). Kept apart from the headers, which the lists read whole. Never changed.
CREATE TABLE EBELGE_DOSYA (
    BELGE      CHAR(1) NOT NULL,
    EBELGE_NO  VARCHAR(16) NOT NULL,
    BELGE_ID   INTEGER NOT NULL,
    XML        BLOB SUB_TYPE 0 NOT NULL,
    CONSTRAINT PK_EBELGE_DOSYA PRIMARY KEY (BELGE, EBELGE_NO)
);

-- Cancelled e-documents. A cancelled number stays used; the document it belonged to may be
-- exported again under a new number and UUID. BELGE: F invoice, I waybill.
CREATE TABLE EBELGE_IPTAL (
    ID             INTEGER NOT NULL,
    BELGE          CHAR(1) NOT NULL,
    BELGE_ID       INTEGER NOT NULL,
    SERI           VARCHAR(10),
    EVRAK_NO       INTEGER,
    EBELGE_NO      VARCHAR(16) NOT NULL,
    EBELGE_ETTN    VARCHAR(36) NOT NULL,
    EBELGE_PROFIL  VARCHAR(20),
    BELGE_TARIHI   DATE,
    CARI_KODU      VARCHAR(30),
    UNVANI         VARCHAR(100),
    GENEL_TOPLAM   NUMERIC(18,2),
    IPTAL_ZAMANI   TIMESTAMP NOT NULL,
    KULLANICI      VARCHAR(50),
    NEDEN          VARCHAR(500) NOT NULL,
    CONSTRAINT PK_EBELGE_IPTAL PRIMARY KEY (ID),
    CONSTRAINT UQ_EBELGE_IPTAL_NO UNIQUE (BELGE, EBELGE_NO)
);

CREATE SEQUENCE GEN_EBELGE_IPTAL_ID;

CREATE EXCEPTION E_EBELGE_MUHURLU 'Bu belge e-Belge olarak oluşturuldu; değiştirilemez.';

SET TERM ^ ;

CREATE TRIGGER EBELGE_DOSYA_BUD FOR EBELGE_DOSYA
ACTIVE BEFORE UPDATE OR DELETE POSITION 0
AS
BEGIN
    EXCEPTION E_EBELGE_MUHURLU 'e-Belge dosyası (' || OLD.EBELGE_NO || ') değiştirilemez.';
END^

SET TERM ; ^
