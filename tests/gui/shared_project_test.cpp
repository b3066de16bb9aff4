#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QUrlQuery>
#include <QtTest>
#include <memory>

#include "gui_test_support.h"
#include "shell/qt_text.h"
#include "shell/recent_databases.h"
#include "shell/shared_project_dialog.h"
#include "tamsel/workbench/project.h"
#include "test_support.h"

using namespace tamsel;

namespace {

const QString kUri = QStringLiteral("postgresql://analyst@dbhost/reliability?schema=flight");

QSettings Settings() { return QSettings(QStringLiteral("Tamsel"), QStringLiteral("Tamsel")); }

// Everything the settings file holds, as written to the disk.
QByteArray SettingsFileText() {
    QSettings settings = Settings();
    settings.sync();
    QFile file(settings.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ForgetRecent() {
    QSettings settings = Settings();
    settings.remove(QStringLiteral("recentDatabases"));
    settings.remove(QStringLiteral("recentDatabasesAskingPassword"));
}

// Fills the next Open Shared Project dialog and presses OK; seenUri gets the URI it offered.
void AnswerSharedProject(QString* seenUri, const QString& uri, const QString& password) {
    guitest::WhenModal([=](QWidget* dialog) {
        QVERIFY(qobject_cast<SharedProjectDialog*>(dialog));
        auto* uriField = dialog->findChild<QLineEdit*>(QStringLiteral("txtProjectUri"));
        if (seenUri) *seenUri = uriField->text();
        uriField->setText(uri);
        dialog->findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(password);
        guitest::Click(dialog, "cmdOK");
        if (dialog->isVisible()) guitest::Click(dialog, "cmdCancel");
    });
}

}  // namespace

class SharedProjectTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { ForgetRecent(); }

    // Whatever the password holds, it comes back whole from the URI and DisplayLocation takes
    // it away again.
    void PasswordTravelsPercentEncoded() {
        const std::string bare = "postgresql://analyst@dbhost/reliability";
        for (const std::string& uri : {bare, ToStdString(kUri)}) {
            QCOMPARE(WithPassword(uri, {}), uri);
            for (const QString& password :
                 {QStringLiteral("s3cret"), QStringLiteral("p@ss&w=rd/?#% +;ü'\"")}) {
                const std::string location = WithPassword(uri, password);
                QCOMPARE(DisplayLocation(location), uri);
                const QString query = QUrl(ToQString(location)).query(QUrl::FullyEncoded);
                QCOMPARE(
                    QUrlQuery(query).queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded),
                    password);
                QCOMPARE(QUrlQuery(query).queryItems().size(), uri == bare ? 1 : 2);
            }
        }
    }

    // A server URI is kept without its password, as a URI; only the fact that a password was
    // given is kept, and the list stays short.
    void RecentDatabasesKeepNoPassword() {
        RememberDatabase(WithPassword(ToStdString(kUri), QStringLiteral("Tops3cret")));
        RememberDatabase("/tmp/project.db");
        QCOMPARE(RecentDatabases(), (QStringList{QStringLiteral("/tmp/project.db"), kUri}));
        QVERIFY(RecentAsksPassword(kUri));
        QVERIFY(!SettingsFileText().contains("Tops3cret"));
        RememberDatabase("postgresql://analyst:Tops3cret@dbhost/reliability?schema=flight");
        QVERIFY(RecentAsksPassword(kUri));
        RememberDatabase(ToStdString(kUri));
        QVERIFY(!RecentAsksPassword(kUri));

        RememberDatabase(WithPassword(ToStdString(kUri), QStringLiteral("Tops3cret")));
        for (int i = 0; i < 8; ++i) RememberDatabase("p" + std::to_string(i) + ".db");
        QCOMPARE(RecentDatabases().size(), 8);
        QVERIFY(!RecentDatabases().contains(kUri));
        QVERIFY(!SettingsFileText().contains("flight"));
    }

    // A URI that asked for a password asks again, filled in; the dialog refuses a file path
    // with a message and stays open.
    void RecentUriAsksForItsPasswordAgain() {
        guitest::Session s;
        RememberDatabase(WithPassword(ToStdString(kUri), QStringLiteral("x")));
        auto* recent = s.window->findChild<QMenu*>(QStringLiteral("mnuFileRecent"));
        emit recent->aboutToShow();
        QCOMPARE(recent->actions().size(), 2);
        QCOMPARE(recent->actions().front()->text(), QStringLiteral("&1 ") + kUri);

        QString offered;
        AnswerSharedProject(&offered, QStringLiteral("/tmp/project.db"), {});
        recent->actions().front()->trigger();
        QCOMPARE(offered, kUri);
        QCOMPARE(s.sink.Count(), std::size_t{1});
        QVERIFY(s.sink.Texts().front().find("must start with postgresql://") != std::string::npos);
        // Cancelled: the open project stays.
        QCOMPARE(s.Controller().Selection().databaseFileName, s.fileName);
        QCOMPARE(guitest::ModalTimeouts(), 0);
    }
};

QTEST_MAIN(SharedProjectTest)
#include "shared_project_test.moc"
