-- The transport a company usually sends its waybills with, kept with the settings: each new
-- waybill starts with this driver, plate and carrier, so that it can become an e-İrsaliye
-- without being opened again. Empty columns leave a new waybill's rows empty.
ALTER TABLE TANIMLAR
    ADD SOFOR_ADI         VARCHAR(50),
    ADD SOFOR_SOYADI      VARCHAR(50),
    ADD SOFOR_TCKN        VARCHAR(11),
    ADD PLAKA             VARCHAR(50),
    ADD TASIYICI_UNVANI   VARCHAR(100),
    ADD TASIYICI_VERGI_NO VARCHAR(11),
    ADD TASIYICI_IL       VARCHAR(50),
    ADD TASIYICI_ILCE     VARCHAR(50);
