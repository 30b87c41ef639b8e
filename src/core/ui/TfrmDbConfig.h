#pragma once
#include "db/Database.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The database settings of a program home: on a first start it creates the
// settings database, the INI file and a new business database (embedded
// SQLite file or a PostgreSQL server) with the shop and its first operator;
// for a home that has settings it shows them for testing, changing and
// saving, and can create a new database as well. Accepted when the home is
// ready to start.
class TfrmDbConfig : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDbConfig(const QString &home, QWidget *parent = nullptr);

    const QString &home() const { return m_home; }
    // True when the home had a settings database when the window opened.
    bool hadSettings() const { return m_hadSettings; }
    // The connection the fields describe.
    ConnectionSettings connection() const;

    // True when the home's settings database is there but damaged.
    bool settingsDamaged() const { return m_damaged; }
    // Offers to set a damaged settings database up again: the damaged file
    // is kept beside it under another name. Asked once when the window is
    // first shown; true when the file was moved aside.
    bool offerRepair();

    // The commands.
    bool testConnection();
    bool createDatabase();
    bool saveSettings();

    QRadioButton *embeddedRadio() const { return m_embedded; }
    QRadioButton *serverRadio() const { return m_server; }
    QLineEdit *fileEdit() const { return m_file; }
    QLineEdit *hostEdit() const { return m_host; }
    QSpinBox *portBox() const { return m_port; }
    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *dbPasswordEdit() const { return m_dbPassword; }
    QLineEdit *dbNameEdit() const { return m_dbName; }
    QCheckBox *peerBox() const { return m_peer; }
    QLineEdit *shopNoEdit() const { return m_shopNo; }
    QLineEdit *shopNameEdit() const { return m_shopName; }
    QLineEdit *adminEdit() const { return m_admin; }
    QLineEdit *adminPasswordEdit() const { return m_adminPassword; }
    QLineEdit *adminConfirmEdit() const { return m_adminConfirm; }
    QPushButton *testButton() const { return m_test; }
    QPushButton *createButton() const { return m_create; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void engineChanged();
    void loadSettings();
    bool checkConnectionFields();

    QString m_home;
    bool m_hadSettings = false;
    bool m_damaged = false;
    QLabel *m_intro = nullptr;
    QString m_storedPassword;   // the saved server password, never shown

    QRadioButton *m_embedded;
    QRadioButton *m_server;
    QLineEdit *m_file;
    QLineEdit *m_host;
    QSpinBox *m_port;
    QLineEdit *m_user;
    QLineEdit *m_dbPassword;
    QLineEdit *m_dbName;
    QCheckBox *m_peer;
    QLineEdit *m_shopNo;
    QLineEdit *m_shopName;
    QLineEdit *m_admin;
    QLineEdit *m_adminPassword;
    QLineEdit *m_adminConfirm;
    QPushButton *m_test;
    QPushButton *m_create;
    QPushButton *m_save;
    QPushButton *m_cancel;
    bool m_prepared = false;
};
