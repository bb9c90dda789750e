// Qt's own texts in the user's language: started in de_DE, the program
// loads Qt's German catalogue, so a message box's buttons read as Qt's
// German says ("&Ja", "&Nein"), while the program's own texts stay as its
// screens have them.
#include "shell/gui/app.h"
#include "shell/gui/loginwindow.h"
#include "support/testsupport.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

bool haveGermanCatalogue()
{
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm"));
}

} // namespace

class QtTranslationsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void messageBoxButtons()
    {
        if (!haveGermanCatalogue())
            QSKIP("Qt's translations are not installed (package qt6-translations-l10n)");
        const QString yes = QCoreApplication::translate("QPlatformTheme", "&Yes");
        const QString no = QCoreApplication::translate("QPlatformTheme", "&No");
        QCOMPARE(yes, QStringLiteral("&Ja"));
        QCOMPARE(no, QStringLiteral("&Nein"));

        QStringList seen;
        QTimer::singleShot(0, this, [&seen] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen << box->windowTitle() << box->text() << box->button(QMessageBox::Yes)->text()
                 << box->button(QMessageBox::No)->text();
            box->button(QMessageBox::No)->click();
        });
        const MessageBox::Answer answer = MessageBox::show(nullptr, QStringLiteral("Stop encrypting?"),
                                                           MessageBox::appTitle(), MessageBox::Icon::Question,
                                                           MessageBox::Buttons::YesNo);
        QCOMPARE(answer, MessageBox::Answer::No);
        // The question is the program's own and stays so; the buttons are Qt's.
        QCOMPARE(seen, (QStringList{"Vantrel", "Stop encrypting?", "&Ja", "&Nein"}));
    }

    // The screens' texts are not Qt's: nothing of them is translated.
    void programTextsStay()
    {
        TestSupport::MessageBoxSpy boxes;
        App app;
        app.start();
        auto *login = app.find<LoginWindow>();
        QVERIFY(login);
        QCOMPARE(login->windowTitle(), QStringLiteral("Vantrel Register  Login"));
        QStringList captions;
        for (const char *name : {"cmdOK", "cmdCancel", "cmdChangePass"})
            captions << login->findChild<QPushButton *>(QLatin1String(name))->text();
        QCOMPARE(captions, (QStringList{"OK", "Cancel", "Change/Set  Password"}));
    }
};

int main(int argc, char **argv)
{
    // The user's locale, before anything reads it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QApplication app(argc, argv);
    TestSupport::prepareApplication(app);
    QtTranslationsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qttranslations.moc"
