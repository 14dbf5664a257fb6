#pragma once

#include <QObject>

// The report module: it will hold the report engine and its data set bindings. It lives,
// like the other modules, from the login to the end of the program.
class TFrm_DataModule_Rapor : public QObject
{
    Q_OBJECT

public:
    explicit TFrm_DataModule_Rapor(QObject* parent = nullptr);
    ~TFrm_DataModule_Rapor() override;
};

extern TFrm_DataModule_Rapor* Frm_DataModule_Rapor;
