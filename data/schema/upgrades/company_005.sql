-- The customers that were there before step 4 are in Turkey too; the document triggers are
-- rewritten (after this file) so that the customer copy takes the new columns.
UPDATE CARI_KART SET ULKE = 'Türkiye' WHERE ULKE IS NULL;
