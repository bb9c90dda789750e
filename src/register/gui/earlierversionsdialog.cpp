/*
 * Shows the earlier versions of a page in a modal list and returns the index of the one opened, or
 * -1. When a handler has been set, the handler is called instead of any dialog and its answer is
 * returned.
 */
#include "register/gui/earlierversionsdialog.h"

#include "platform/logic/cents.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace EarlierVersionsDialog {

namespace {

// A function-local static shared by setHandler() and choose(); it stays empty until a handler is
// set.
Handler &handler()
{
    static Handler h;
    return h;
}

// A balance as the register wrote it ("1432.18"), shown as the user's
// locale writes money; a text that is no plain number stays as it is.
QString balanceInLocale(const QString &written)
{
    const std::optional<Cents> cents = Cents::parse(written.trimmed());
    // A text that cannot be parsed, such as an empty one, is shown unchanged.
    return cents ? cents->toString(QLocale()) : written;
}

QString sizeInWords(qint64 bytes)
{
    // Sizes always use the fixed English (UK) locale in the traditional 1024-based format, so 1536
    // bytes shows as "1.5 KB".
    return QLocale(QLocale::English, QLocale::UnitedKingdom)
        .formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

void setHandler(Handler h)
{
    handler() = std::move(h);
}

int choose(QWidget *parent, const QList<PageVersion> &versions)
{
    if (handler())
        return handler()(versions);
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("frmEarlierVersions"));
    dialog.setWindowTitle(QStringLiteral("Open an Earlier Version"));
    auto *list = new QTreeWidget(&dialog);
    list->setObjectName(QStringLiteral("lstVersions"));
    list->setAccessibleName(QStringLiteral("Earlier versions"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels(
        {QStringLiteral("Page"), QStringLiteral("Version of"), QStringLiteral("Size"), QStringLiteral("Last balance")});
    for (const PageVersion &v : versions) {
        // A version with unsaved changes has its time prefixed with "unsaved changes, ".
        const QString when = v.unsaved ? QStringLiteral("unsaved changes, ") + PageVersions::timeInWords(v.made)
                                       : PageVersions::timeInWords(v.made);
        auto *item = new QTreeWidgetItem(list, {v.pageName, when, sizeInWords(v.size), balanceInLocale(v.lastBalance)});
        // The tooltip shows the full path when one is known, and the page name otherwise.
        item->setToolTip(0, v.pagePath.isEmpty() ? v.pageName : v.pagePath);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int c = 0; c < list->columnCount(); ++c)
        list->resizeColumnToContents(c);
    list->header()->setStretchLastSection(false);
    if (!versions.isEmpty())
        list->setCurrentItem(list->topLevelItem(0));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QTreeWidget::itemActivated, &dialog, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    int width = 40;
    for (int c = 0; c < list->columnCount(); ++c)
        width += list->columnWidth(c);
    // The width is the sum of the fitted column widths plus 40 pixels, and never less than 480.
    dialog.resize(std::max(width, 480), 360);
    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return -1;
    // Items were added in the same order as versions, so the item's row is the index into
    // versions.
    return list->indexOfTopLevelItem(list->currentItem());
}

} // namespace EarlierVersionsDialog
