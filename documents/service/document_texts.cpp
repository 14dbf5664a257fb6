/*
 * Builds the messages the document commands show when the database refuses them. The two counter
 * texts share one opening sentence and differ only in what was not done. The three waybill texts
 * put the waybill's number in place of their single %1.
 */
#include "documents/service/document_texts.h"

namespace {

QString counterInUseText(const QString& outcome)
{
    // The opening ends with a space, so the outcome appended after it reads as the next sentence.
    return QStringLiteral("Belge numarası sayacı, başka bir kullanıcının henüz kaydedilmemiş bir belgesi tarafından "
                          "kullanılıyor. ")
        + outcome;
}

} // namespace

QString additionCounterInUseText()
{
    return counterInUseText(
        QStringLiteral("Yeni belge eklenmedi; o belge kaydedilince ya da iptal edilince yeniden deneyin."));
}

QString invoiceCounterInUseText()
{
    return counterInUseText(
        QStringLiteral("Faturalandırma yapılmadı; o belge kaydedilince ya da iptal edilince yeniden deneyiniz."));
}

QString waybillAlreadyInvoicedText(const QString& waybillNo)
{
    // The number goes in exactly as the caller gives it, with no formatting of its own.
    return QStringLiteral("%1 numaralı irsaliye bu arada başka bir kullanıcı tarafından faturalandırılmış. "
                          "İşlem geri alındı; listeyi yenileyip tekrar deneyiniz.")
        .arg(waybillNo);
}

QString waybillInUseText(const QString& waybillNo)
{
    return QStringLiteral("%1 numaralı irsaliye şu anda başka bir kullanıcı tarafından değiştiriliyor. "
                          "İşlem geri alındı; daha sonra tekrar deneyiniz.")
        .arg(waybillNo);
}

QString waybillListOutOfDateText(const QString& waybillNo)
{
    return QStringLiteral("Liste güncel değil: %1 numaralı irsaliye, liste okunduktan sonra bu bilgisayarda "
                          "faturalandırıldı. Liste yeniden okundu.")
        .arg(waybillNo);
}
