#include "frm_anaform.h"
#include "frm_excel.h"
#include "frm_giris.h"
#include "frm_stok_karti.h"
#include "korvan_application.h"

int main(int argc, char** argv)
{
    KorvanApplication app(argc, argv);
    TFrm_Stok_Karti::setImportOpener(&TFrm_Excel::open);
    // The login is shown modally and freed; the loop runs only when it opened the main window.
    auto* login = new TFrm_Giris;
    login->exec();
    delete login;
    if (!FRMANAFORM)
        return 0;
    return app.exec();
}
