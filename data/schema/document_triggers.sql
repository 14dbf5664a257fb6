-- The triggers of the two document kinds, written once. The newest upgrade step that rewrites
-- the document triggers renders this file for each kind (earlier ones leave the triggers as
-- they were, since this text may name columns a later step adds), replacing the names in
-- braces:
--   {UST} header table      IRSALIYE_UST          SATIS_FATURASI_UST
--   {ALT} line table        IRSALIYE_ALT          SATIS_FATURASI_ALT
--   {BAG} line's header ID  IRSALIYE_ID           FATURA_ID
--   {SERI}, {NO}            IRSALIYE_SERI/_NO     SERI/FATURA_NO (the counter in TANIMLAR)
--   {DURUM}                 the waybill's FATURA_IRSALIYE default; nothing for an invoice
--   {EBELGE}                the waybill's own columns that its e-document shows (transport);
--                           nothing for an invoice
--   {BELGE}                 I for a waybill, F for an invoice (EBELGE_IPTAL.BELGE)
--
-- Headers
--   {UST}_BIU  before insert or update: on insert the series, number, date, time (and the
--              waybill's state) where left NULL; the customer copy when CARI_KART_ID is
--              given on insert or changes to a non-NULL value; always the totals from the
--              lines, so stale totals written back by a client are never stored. (Before
--              this step a header had one trigger before insert and one before update.)
--              Once exported (EBELGE_NO given), a header is sealed: it keeps its e-document
--              identity whatever a client writes, unless the number is recorded in
--              EBELGE_IPTAL (a cancellation), and a change of what its e-document shows
--              is refused (E_EBELGE_MUHURLU). The invoiced mark of a waybill may change.
--   {UST}_BD_EBELGE  before delete: a sealed header is not deleted.
-- Lines
--   {ALT}_BIU  before insert or update: product copy when STOK_KART_ID is set or changed
--              to a product (not NULL, not 0), then the amounts. A line whose base, rate
--              and document stay keeps its VAT (it may be a share of its rate's VAT).
--   {ALT}_BIUD_EBELGE  before insert, update or delete: no line of a sealed header is
--              added, changed, moved or deleted.
--   {ALT}_AIUD after insert, update or delete: when a line comes, goes or gets another
--              base, rate or document, spreads the VAT of the document(s) again
--              ({ALT}_KDV_DAGIT); then touches the header row(s) so that {UST}_BIU
--              recomputes the totals. (The lines of an exported header cannot change:
--              {ALT}_BIUD_EBELGE refuses it first.)
--   {ALT}_KDV_DAGIT  procedure: the VAT of each rate of one document, spread over its lines.
--
-- Line amounts (NULL counts as 0, ROUND is half away from zero):
--   TUTAR          = ROUND(MIKTAR * BIRIM_FIYAT, 2)
--   INDIRIM_TUTARI = ROUND(TUTAR * ISKONTO_ORANI / 100, 2)
--   MATRAH         = TUTAR - INDIRIM_TUTARI
--   KDV_TUTARI     the line's share of its rate's VAT (below)
--   KDVLI_MATRAH   = MATRAH + KDV_TUTARI
--
-- VAT is rounded once per rate of a document, not per line, so that many small lines
-- charge what the rate allows: the rate's VAT is ROUND(SUM(MATRAH) * rate / 100, 2). Each
-- line gets its exact VAT cut toward zero to the kurus, and the kuruses the cutting lost
-- (or, for a negative total, gained) go one each to the lines with the largest remainder
-- in that direction, the lower line ID first among equals; so the lines of a rate add up
-- to its VAT, and a line's VAT is its exact VAT rounded down or up. A line is first
-- written with ROUND(MATRAH * rate / 100, 2) and the after trigger spreads the rate.
-- Documents stored before this rule keep their VATs until one of their lines changes, and a
-- sealed (exported) document is never spread again.
--
-- Notes on dialect 3 exact arithmetic, which these formulas rely on:
-- - x * y has the sum of the two scales, and x / y also gets the sum of the two scales and
--   drops further digits toward zero. TUTAR(,2) * rate(,2) / 100 is therefore carried to 4
--   places. Dropping digits toward zero beyond the 3rd place never moves a value across a
--   half-kurus boundary, so the ROUND to 2 places is exact. The exact VAT of a line, whose
--   remainder orders the spread, needs all 6 places: MATRAH * rate * 0.01.
-- - MIKTAR(,4) * BIRIM_FIYAT(,6) has scale 10 in a 64-bit integer and overflows once the
--   product passes about 922 million. TUTAR is therefore computed as MIKTAR * (price cut to
--   2 places) + MIKTAR * (rest of the price), the second part cut toward zero to 6 places.
--   Both parts have the sign of the product, so the sum cut to 6 places rounds to the same
--   kurus as the exact product, and a line may reach about 9.2e12. (CAST to fewer decimals
--   rounds rather than cuts, hence the TRUNC.)

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (EXISTS(SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '{UST}_BI')) THEN
        EXECUTE STATEMENT 'DROP TRIGGER {UST}_BI';
    IF (EXISTS(SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '{UST}_BU')) THEN
        EXECUTE STATEMENT 'DROP TRIGGER {UST}_BU';
END^

CREATE OR ALTER TRIGGER {UST}_BIU FOR {UST}
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
    DECLARE VARIABLE V_SERI VARCHAR(10);
    DECLARE VARIABLE V_NO INTEGER;
BEGIN
    IF (INSERTING) THEN
    BEGIN
        -- Series and number: the current counter in the settings row.
        IF (NEW.SERI IS NULL OR NEW.EVRAK_NO IS NULL) THEN
        BEGIN
            SELECT FIRST 1 T.{SERI}, T.{NO}
              FROM TANIMLAR T
             ORDER BY T.ID
              INTO :V_SERI, :V_NO;
            IF (NEW.SERI IS NULL) THEN NEW.SERI = V_SERI;
            IF (NEW.EVRAK_NO IS NULL) THEN NEW.EVRAK_NO = V_NO;
        END
        IF (NEW.TARIH IS NULL) THEN NEW.TARIH = CURRENT_DATE;
        IF (NEW.SAAT IS NULL) THEN NEW.SAAT = CURRENT_TIME;
        {DURUM}
    END

    -- Customer copy, when a customer is given or changed.
    IF (NEW.CARI_KART_ID IS NOT NULL
        AND (INSERTING OR NEW.CARI_KART_ID IS DISTINCT FROM OLD.CARI_KART_ID)) THEN
        SELECT C.CARI_KODU, C.UNVANI, C.ADRES_1, C.ADRES_2,
               C.VERGI_DAIRESI, C.VERGI_NO, C.OZEL_KOD,
               C.IL, C.ILCE, C.POSTA_KODU, C.ULKE, C.TELEFON, C.EMAIL
          FROM CARI_KART C
         WHERE C.ID = NEW.CARI_KART_ID
          INTO NEW.CARI_KODU, NEW.UNVANI, NEW.ADRES_1, NEW.ADRES_2,
               NEW.VERGI_DAIRESI, NEW.VERGI_NO, NEW.OZEL_KOD,
               NEW.IL, NEW.ILCE, NEW.POSTA_KODU, NEW.ULKE, NEW.TELEFON, NEW.EMAIL;

    -- Totals from the lines (0 for a new document without lines).
    SELECT COALESCE(SUM(L.TUTAR), 0), COALESCE(SUM(L.INDIRIM_TUTARI), 0),
           COALESCE(SUM(L.KDV_TUTARI), 0), COALESCE(SUM(L.KDVLI_MATRAH), 0)
      FROM {ALT} L
     WHERE L.{BAG} = NEW.ID
      INTO NEW.ARA_TOPLAM, NEW.ISKONTO_TOPLAM,
           NEW.KDV_TOPLAM, NEW.GENEL_TOPLAM;

    -- An exported document is sealed: what its e-document shows cannot change, and its
    -- identity goes only by a recorded cancellation. A client writing the header back with
    -- stale or empty identity columns keeps the identity (and is refused only if it changed
    -- what the e-document shows).
    IF (UPDATING) THEN
    BEGIN
        IF (OLD.EBELGE_NO IS NOT NULL) THEN
        BEGIN
            IF (NEW.EBELGE_NO IS NULL
                AND EXISTS(SELECT 1 FROM EBELGE_IPTAL I
                            WHERE I.BELGE = '{BELGE}' AND I.EBELGE_NO = OLD.EBELGE_NO)) THEN
            BEGIN
                NEW.EBELGE_ETTN = NULL;
                NEW.EBELGE_PROFIL = NULL;
                NEW.EBELGE_DEGISTI = 0;
            END
            ELSE
            BEGIN
                NEW.EBELGE_ETTN = OLD.EBELGE_ETTN;
                NEW.EBELGE_NO = OLD.EBELGE_NO;
                IF (OLD.EBELGE_PROFIL IS NOT NULL) THEN NEW.EBELGE_PROFIL = OLD.EBELGE_PROFIL;
            END
            IF (NEW.CARI_KART_ID IS DISTINCT FROM OLD.CARI_KART_ID
                OR NEW.TARIH IS DISTINCT FROM OLD.TARIH OR NEW.SAAT IS DISTINCT FROM OLD.SAAT
                OR NEW.SERI IS DISTINCT FROM OLD.SERI OR NEW.EVRAK_NO IS DISTINCT FROM OLD.EVRAK_NO
                OR NEW.OZEL_ALAN IS DISTINCT FROM OLD.OZEL_ALAN OR NEW.OZEL_KOD IS DISTINCT FROM OLD.OZEL_KOD
                OR NEW.CARI_KODU IS DISTINCT FROM OLD.CARI_KODU
                OR NEW.UNVANI IS DISTINCT FROM OLD.UNVANI
                OR NEW.ADRES_1 IS DISTINCT FROM OLD.ADRES_1 OR NEW.ADRES_2 IS DISTINCT FROM OLD.ADRES_2
                OR NEW.VERGI_DAIRESI IS DISTINCT FROM OLD.VERGI_DAIRESI
                OR NEW.VERGI_NO IS DISTINCT FROM OLD.VERGI_NO
                OR NEW.IL IS DISTINCT FROM OLD.IL OR NEW.ILCE IS DISTINCT FROM OLD.ILCE
                OR NEW.POSTA_KODU IS DISTINCT FROM OLD.POSTA_KODU OR NEW.ULKE IS DISTINCT FROM OLD.ULKE
                OR NEW.TELEFON IS DISTINCT FROM OLD.TELEFON OR NEW.EMAIL IS DISTINCT FROM OLD.EMAIL
                OR NEW.ARA_TOPLAM IS DISTINCT FROM OLD.ARA_TOPLAM
                OR NEW.ISKONTO_TOPLAM IS DISTINCT FROM OLD.ISKONTO_TOPLAM
                OR NEW.KDV_TOPLAM IS DISTINCT FROM OLD.KDV_TOPLAM
                OR NEW.GENEL_TOPLAM IS DISTINCT FROM OLD.GENEL_TOPLAM
                {EBELGE}) THEN
                EXCEPTION E_EBELGE_MUHURLU
                    'Bu belge e-Belge olarak oluşturuldu (' || OLD.EBELGE_NO || '); değiştirilemez.';
        END
    END
END^

CREATE OR ALTER TRIGGER {ALT}_BIU FOR {ALT}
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
    -- {ALT}_KDV_DAGIT writing a line's share of its rate's VAT: that is the VAT.
    IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'KORVAN_KDV_DAGIT') = '1') THEN
        EXIT;
    -- The same base and rate on the same document: the VAT stays the share it was given
    -- (also what an older version stored), whatever a client writes back.
    IF (UPDATING AND OLD.KDV_TUTARI IS NOT NULL
        AND NEW.MATRAH IS NOT DISTINCT FROM OLD.MATRAH
        AND COALESCE(NEW.KDV_ORANI, 0) = COALESCE(OLD.KDV_ORANI, 0)
        AND NEW.{BAG} IS NOT DISTINCT FROM OLD.{BAG}) THEN
    BEGIN
        NEW.KDV_TUTARI = OLD.KDV_TUTARI;
        NEW.KDVLI_MATRAH = NEW.MATRAH + OLD.KDV_TUTARI;
        EXIT;
    END
    -- The line's own VAT for now; {ALT}_AIUD spreads the rate's VAT over its lines.
    NEW.KDV_TUTARI = ROUND(NEW.MATRAH * COALESCE(NEW.KDV_ORANI, 0) / 100, 2);
    NEW.KDVLI_MATRAH = NEW.MATRAH + NEW.KDV_TUTARI;
END^

-- The VAT of each rate of document H, rounded once, spread over the lines of that rate:
-- each line its exact VAT cut to the kurus, and the kuruses the rate's VAT differs by one
-- each to the lines whose remainder is largest in the direction of the difference (the
-- lower ID first). Only lines whose VAT changes are written, with a mark that keeps the
-- line triggers from spreading again. A sealed document (EBELGE_NO) or a deleted one is
-- left as it is.
CREATE OR ALTER PROCEDURE {ALT}_KDV_DAGIT (H INTEGER)
AS
    DECLARE VARIABLE V_ORAN NUMERIC(9,2);
    DECLARE VARIABLE V_MATRAH_TOPLAM NUMERIC(18,2);
    DECLARE VARIABLE V_KESIK_TOPLAM NUMERIC(18,2);
    DECLARE VARIABLE V_FARK INTEGER;
    DECLARE VARIABLE V_YON SMALLINT;
    DECLARE VARIABLE V_ID INTEGER;
    DECLARE VARIABLE V_MATRAH NUMERIC(18,2);
    DECLARE VARIABLE V_KDV NUMERIC(18,2);
BEGIN
    IF (H IS NULL) THEN
        EXIT;
    IF (NOT EXISTS(SELECT 1 FROM {UST} U WHERE U.ID = :H AND U.EBELGE_NO IS NULL)) THEN
        EXIT;
    RDB$SET_CONTEXT('USER_TRANSACTION', 'KORVAN_KDV_DAGIT', '1');
    FOR SELECT COALESCE(L.KDV_ORANI, 0), COALESCE(SUM(L.MATRAH), 0),
               COALESCE(SUM(CAST(TRUNC(COALESCE(L.MATRAH, 0) * COALESCE(L.KDV_ORANI, 0) * 0.01, 2)
                                 AS NUMERIC(18,2))), 0)
          FROM {ALT} L
         WHERE L.{BAG} = :H
         GROUP BY 1
          INTO :V_ORAN, :V_MATRAH_TOPLAM, :V_KESIK_TOPLAM
    DO
    BEGIN
        -- In kuruses; never more than the lines of the rate.
        V_FARK = (ROUND(V_MATRAH_TOPLAM * V_ORAN * 0.01, 2) - V_KESIK_TOPLAM) * 100;
        V_YON = SIGN(V_FARK);
        V_FARK = ABS(V_FARK);
        FOR SELECT L.ID, COALESCE(L.MATRAH, 0),
                   CAST(TRUNC(COALESCE(L.MATRAH, 0) * :V_ORAN * 0.01, 2) AS NUMERIC(18,2))
              FROM {ALT} L
             WHERE L.{BAG} = :H AND COALESCE(L.KDV_ORANI, 0) = :V_ORAN
             ORDER BY :V_YON * (COALESCE(L.MATRAH, 0) * :V_ORAN * 0.01
                                - TRUNC(COALESCE(L.MATRAH, 0) * :V_ORAN * 0.01, 2)) DESC, L.ID
              INTO :V_ID, :V_MATRAH, :V_KDV
        DO
        BEGIN
            IF (V_FARK > 0) THEN
            BEGIN
                V_KDV = V_KDV + V_YON * 0.01;
                V_FARK = V_FARK - 1;
            END
            UPDATE {ALT} L
               SET L.KDV_TUTARI = :V_KDV, L.KDVLI_MATRAH = :V_MATRAH + :V_KDV
             WHERE L.ID = :V_ID
               AND (L.KDV_TUTARI IS DISTINCT FROM :V_KDV OR L.KDVLI_MATRAH IS DISTINCT FROM :V_MATRAH + :V_KDV);
        END
    END
    RDB$SET_CONTEXT('USER_TRANSACTION', 'KORVAN_KDV_DAGIT', NULL);
    WHEN ANY DO
    BEGIN
        -- The mark must not outlive a failed spread, or later lines would skip theirs.
        RDB$SET_CONTEXT('USER_TRANSACTION', 'KORVAN_KDV_DAGIT', NULL);
        EXCEPTION;
    END
END^

CREATE OR ALTER TRIGGER {ALT}_AIUD FOR {ALT}
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
    -- A line {ALT}_KDV_DAGIT gave its share: the spread itself touches nothing else.
    IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'KORVAN_KDV_DAGIT') = '1') THEN
        EXIT;
    -- A line that came, went, or got another base, rate or document: its documents' VAT is
    -- spread again, before the headers sum the lines.
    IF (INSERTING OR DELETING OR NEW.MATRAH IS DISTINCT FROM OLD.MATRAH
        OR COALESCE(NEW.KDV_ORANI, 0) <> COALESCE(OLD.KDV_ORANI, 0)
        OR NEW.{BAG} IS DISTINCT FROM OLD.{BAG}) THEN
    BEGIN
        IF (NOT DELETING) THEN
            EXECUTE PROCEDURE {ALT}_KDV_DAGIT NEW.{BAG};
        IF (NOT INSERTING AND OLD.{BAG} IS DISTINCT FROM NEW.{BAG}) THEN
            EXECUTE PROCEDURE {ALT}_KDV_DAGIT OLD.{BAG};
    END
    IF (NOT DELETING AND NEW.{BAG} IS NOT NULL) THEN
        UPDATE {UST} H SET H.ARA_TOPLAM = H.ARA_TOPLAM WHERE H.ID = NEW.{BAG};
    IF (NOT INSERTING AND OLD.{BAG} IS NOT NULL
        AND (DELETING OR OLD.{BAG} IS DISTINCT FROM NEW.{BAG})) THEN
        UPDATE {UST} H SET H.ARA_TOPLAM = H.ARA_TOPLAM WHERE H.ID = OLD.{BAG};
END^

CREATE OR ALTER TRIGGER {UST}_BD_EBELGE FOR {UST}
ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
    IF (OLD.EBELGE_NO IS NOT NULL) THEN
        EXCEPTION E_EBELGE_MUHURLU
            'Bu belge e-Belge olarak oluşturuldu (' || OLD.EBELGE_NO || '); silinemez.';
END^

-- The lines of a sealed document: none added, deleted, moved or changed (a line written
-- back as it was passes).
CREATE OR ALTER TRIGGER {ALT}_BIUD_EBELGE FOR {ALT}
ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 1
AS
    DECLARE VARIABLE V_NO VARCHAR(16);
BEGIN
    IF (UPDATING) THEN
        IF (NEW.{BAG} IS NOT DISTINCT FROM OLD.{BAG}
            AND NEW.STOK_KART_ID IS NOT DISTINCT FROM OLD.STOK_KART_ID
            AND NEW.STOK_KODU IS NOT DISTINCT FROM OLD.STOK_KODU
            AND NEW.STOK_ADI IS NOT DISTINCT FROM OLD.STOK_ADI
            AND NEW.MIKTAR IS NOT DISTINCT FROM OLD.MIKTAR AND NEW.BIRIM IS NOT DISTINCT FROM OLD.BIRIM
            AND NEW.BIRIM_FIYAT IS NOT DISTINCT FROM OLD.BIRIM_FIYAT
            AND NEW.ISKONTO_ORANI IS NOT DISTINCT FROM OLD.ISKONTO_ORANI
            AND NEW.KDV_ORANI IS NOT DISTINCT FROM OLD.KDV_ORANI
            AND NEW.TUTAR IS NOT DISTINCT FROM OLD.TUTAR
            AND NEW.INDIRIM_TUTARI IS NOT DISTINCT FROM OLD.INDIRIM_TUTARI
            AND NEW.MATRAH IS NOT DISTINCT FROM OLD.MATRAH
            AND NEW.KDV_TUTARI IS NOT DISTINCT FROM OLD.KDV_TUTARI
            AND NEW.KDVLI_MATRAH IS NOT DISTINCT FROM OLD.KDVLI_MATRAH) THEN
            EXIT;
    IF (NOT DELETING AND NEW.{BAG} IS NOT NULL) THEN
    BEGIN
        SELECT H.EBELGE_NO FROM {UST} H WHERE H.ID = NEW.{BAG} INTO :V_NO;
        IF (V_NO IS NOT NULL) THEN
            EXCEPTION E_EBELGE_MUHURLU
                'Bu belge e-Belge olarak oluşturuldu (' || V_NO || '); değiştirilemez.';
    END
    IF (NOT INSERTING AND OLD.{BAG} IS NOT NULL) THEN
    BEGIN
        V_NO = NULL;
        SELECT H.EBELGE_NO FROM {UST} H WHERE H.ID = OLD.{BAG} INTO :V_NO;
        IF (V_NO IS NOT NULL) THEN
            EXCEPTION E_EBELGE_MUHURLU
                'Bu belge e-Belge olarak oluşturuldu (' || V_NO || '); değiştirilemez.';
    END
END^

SET TERM ; ^
