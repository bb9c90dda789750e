#include "platform/gui/filedialog.h"

#include "platform/gui/messagebox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIdentityProxyModel>
#include <QImage>
#include <QPixmap>
#include <QPixmapCache>
#include <QStandardPaths>

namespace {

CommonDialog::Handler &handler()
{
    static CommonDialog::Handler h;
    return h;
}

// "*.cbk" -> "cbk"; nothing for patterns of all files.
QString extensionOf(const QString &pattern)
{
    const QString first = pattern.split(u';', Qt::SkipEmptyParts).value(0).trimmed();
    if (!first.startsWith(QStringLiteral("*.")))
        return {};
    const QString ext = first.mid(2);
    if (ext.isEmpty() || ext.contains(u'*') || ext.contains(u'?'))
        return {};
    return ext;
}

// What Qt's dialog shows: "CheckBook files (*.cbk)"; patterns of all files
// match every name, with or without a dot.
QString qtFilter(const CommonDialog::FilterPair &pair)
{
    QStringList patterns = pair.pattern.split(u';', Qt::SkipEmptyParts);
    for (QString &p : patterns) {
        p = p.trimmed();
        if (p == u"*.*")
            p = QStringLiteral("*");
    }
    const QString joined = patterns.join(u' ');
    QString description = pair.description;
    const QString shown = QStringLiteral("(") + pair.pattern + QStringLiteral(")");
    if (description.endsWith(shown))
        description.chop(shown.size());
    return description.trimmed() + QStringLiteral(" (") + joined + QStringLiteral(")");
}

// The dialog's files as Qt's file system model gives them, but for one
// thing: the model makes a new image as the decoration of its first
// column's header at every paint of the header, and each went into Qt's
// pixmap cache under a new key, some hundred bytes more with every dialog.
// The same pixmap every time is drawn from the cache.
class FileListModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        const QVariant data = QIdentityProxyModel::headerData(section, orientation, role);
        if (role != Qt::DecorationRole || data.typeId() != QMetaType::QImage)
            return data;
        const QImage image = data.value<QImage>();
        const QString key = QStringLiteral("vantrel-file-header-%1x%2").arg(image.width()).arg(image.height());
        QPixmap pixmap;
        if (!QPixmapCache::find(key, &pixmap)) {
            pixmap = QPixmap::fromImage(image);
            QPixmapCache::insert(key, pixmap);
        }
        return pixmap;
    }
};

CommonDialog::Reply runQtDialog(QWidget *parent, const CommonDialog::Request &request)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("CommonDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setProxyModel(new FileListModel(&dialog));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    QStringList filters;
    for (const CommonDialog::FilterPair &pair : request.filters)
        filters << qtFilter(pair);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.first());
    }
    dialog.setDirectory(request.folder);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);

    CommonDialog::Reply reply;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return reply;
    reply.accepted = true;
    reply.fileName = dialog.selectedFiles().constFirst();
    reply.filterIndex = qMax(0, filters.indexOf(dialog.selectedNameFilter()));
    return reply;
}

} // namespace

QList<CommonDialog::FilterPair> CommonDialog::parseFilter(const QString &filter)
{
    QList<FilterPair> pairs;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty())
            continue;
        pairs.append(FilterPair{parts[i], parts[i + 1]});
    }
    return pairs;
}

QString CommonDialog::documentsFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    const QString folder = QDir(documents).filePath(QStringLiteral("Vantrel"));
    QDir().mkpath(folder);
    return folder;
}

void CommonDialog::setHandler(Handler h)
{
    handler() = std::move(h);
}

bool CommonDialog::showOpen(QWidget *parent)
{
    return run(parent, false);
}

bool CommonDialog::showSave(QWidget *parent)
{
    return run(parent, true);
}

bool CommonDialog::run(QWidget *parent, bool save)
{
    Request request;
    request.save = save;
    request.title = title;
    request.filters = parseFilter(filter);
    request.folder = initialFolder.isEmpty() ? documentsFolder() : initialFolder;
    if (!fileName.isEmpty())
        request.fileName = QDir(request.folder).absoluteFilePath(fileName);

    for (;;) {
        const Reply reply = handler() ? handler()(request) : runQtDialog(parent, request);
        if (!reply.accepted || reply.fileName.isEmpty())
            return false;
        QString chosen = QDir(request.folder).absoluteFilePath(reply.fileName);
        if (!save) {
            // A name typed without an extension finds the file with the
            // selected filter's, as a save would have named it.
            if (QFileInfo(chosen).suffix().isEmpty() && !QFileInfo::exists(chosen)) {
                const QString ext = extensionOf(request.filters.value(reply.filterIndex).pattern);
                if (!ext.isEmpty() && QFileInfo::exists(chosen + u'.' + ext))
                    chosen += u'.' + ext;
            }
            fileName = chosen;
            return true;
        }
        // A name typed without an extension gets the selected filter's.
        if (QFileInfo(chosen).suffix().isEmpty()) {
            const QString ext = extensionOf(request.filters.value(reply.filterIndex).pattern);
            if (!ext.isEmpty())
                chosen += u'.' + ext;
        }
        if (QFileInfo::exists(chosen)) {
            const QString question
                = QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(chosen).fileName());
            const QString boxTitle = title.isEmpty() ? MessageBox::appTitle() : title;
            if (MessageBox::show(parent, question, boxTitle, MessageBox::Icon::Warning, MessageBox::Buttons::YesNo)
                != MessageBox::Answer::Yes) {
                // Back to the dialog, with the name the user gave.
                request.fileName = chosen;
                continue;
            }
        }
        fileName = chosen;
        return true;
    }
}
