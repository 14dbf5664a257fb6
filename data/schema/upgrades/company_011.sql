-- The settings row gets the prefixes of e-Arşiv Fatura and e-İrsaliye, each different from the
-- e-Fatura one the company already has.
UPDATE TANIMLAR SET EARSIV_ONEK = IIF(EBELGE_ONEK = 'KRA', 'KRB', 'KRA') WHERE EARSIV_ONEK IS NULL;
UPDATE TANIMLAR SET EIRSALIYE_ONEK = IIF(EBELGE_ONEK = 'KRI', 'KRJ', 'KRI') WHERE EIRSALIYE_ONEK IS NULL;

-- Documents exported before: a waybill was an e-İrsaliye; an invoice was an e-Fatura when its
-- customer is registered for it, else an e-Arşiv Fatura (the best that is known now).
UPDATE IRSALIYE_UST SET EBELGE_PROFIL = 'TEMELIRSALIYE' WHERE EBELGE_NO IS NOT NULL AND EBELGE_PROFIL IS NULL;
UPDATE SATIS_FATURASI_UST H
   SET H.EBELGE_PROFIL = IIF(EXISTS(SELECT 1 FROM CARI_KART C
                                     WHERE C.ID = H.CARI_KART_ID AND C.EFATURA_MUKELLEFI = 1),
                             'TEMELFATURA', 'EARSIVFATURA')
 WHERE H.EBELGE_NO IS NOT NULL AND H.EBELGE_PROFIL IS NULL;

-- The counters so far: the latest date that each one's numbers carry.
UPDATE EBELGE_SAYAC S
   SET S.SON_TARIH = (SELECT MAX(H.TARIH) FROM SATIS_FATURASI_UST H
                       WHERE H.EBELGE_NO STARTING WITH S.ONEK || S.YIL)
 WHERE S.BELGE = 'F';
UPDATE EBELGE_SAYAC S
   SET S.SON_TARIH = (SELECT MAX(H.TARIH) FROM IRSALIYE_UST H
                       WHERE H.EBELGE_NO STARTING WITH S.ONEK || S.YIL)
 WHERE S.BELGE = 'I';
