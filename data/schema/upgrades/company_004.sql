-- Customers' address and contact details, and the same on both document headers, where
-- the customer copy puts them. A new customer's country is Turkey unless told otherwise.
ALTER TABLE CARI_KART
    ADD IL          VARCHAR(50),
    ADD ILCE        VARCHAR(50),
    ADD POSTA_KODU  VARCHAR(10),
    ADD ULKE        VARCHAR(50) DEFAULT 'Türkiye',
    ADD TELEFON     VARCHAR(30),
    ADD EMAIL       VARCHAR(100);

ALTER TABLE IRSALIYE_UST
    ADD IL          VARCHAR(50),
    ADD ILCE        VARCHAR(50),
    ADD POSTA_KODU  VARCHAR(10),
    ADD ULKE        VARCHAR(50),
    ADD TELEFON     VARCHAR(30),
    ADD EMAIL       VARCHAR(100);

ALTER TABLE SATIS_FATURASI_UST
    ADD IL          VARCHAR(50),
    ADD ILCE        VARCHAR(50),
    ADD POSTA_KODU  VARCHAR(10),
    ADD ULKE        VARCHAR(50),
    ADD TELEFON     VARCHAR(30),
    ADD EMAIL       VARCHAR(100);
