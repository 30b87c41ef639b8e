#pragma once
#include "members/MemberArchive.h"

#include <QDialog>
#include <QHash>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QImage;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace zv { class IdCardPoller; class DateBox; }

// "会员信息": one member, new or edited. "保存并添加下一个(&N)" stores the
// member and starts the next one; "保存(&S)" stores it and closes.
class TfrmMemInfo : public QDialog {
    Q_OBJECT
public:
    // id <= 0: a new member. canSave: the operator may write members.
    explicit TfrmMemInfo(qint64 id, bool canSave, QWidget *parent = nullptr);
    ~TfrmMemInfo() override;

    // True once any save succeeded.
    bool saved() const { return m_anySaved; }
    bool isNew() const { return m_original == std::nullopt; }
    qint64 lastSavedId() const { return m_lastSavedId; }
    // True when the member to edit was deleted meanwhile (the dialog said
    // so and is not to be shown).
    bool missing() const { return m_missing; }

    // Steps of the buttons (also called by tests).
    bool saveAndNext();
    bool saveAndClose();
    void choosePassword();
    void writeCard();
    // Takes a picture file as the member's photo; false when it is no picture.
    bool choosePhotoFile(const QString &path);
    void clearPhoto();
    void pickIntroducer(QWidget *anchor);
    void setIntroducer(const QString &no, const QString &card, const QString &name);
    // A card number delivered by the ID card reader.
    void takeIdCard(const QString &cardNo);

    QLineEdit *field(const QString &column) const { return m_edits.value(column); }
    QComboBox *typeBox() const { return m_type; }
    QComboBox *sexBox() const { return m_sex; }
    QCheckBox *limitBox() const { return m_limit; }
    QCheckBox *autoBox() const { return m_auto; }
    zv::DateBox *expiryEdit() const { return m_expiry; }
    zv::DateBox *birthEdit() const { return m_birth; }
    QLabel *photoLabel() const { return m_photo; }
    QPushButton *button(const QString &caption) const { return m_buttons.value(caption); }
    const members::MemberSaveExtras &extras() const { return m_extras; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void fillLists();
    void showRecord(const members::MemberRecord &m);
    members::MemberRecord gather() const;
    bool save();
    void startNew();
    // Reads the stored member again and shows it (after another workstation changed it).
    void reread();
    void recomputeStatus();
    void showPhoto(const QImage &image);
    void setSaveAllowed(bool allowed);
    void stopReader();

    bool m_canSave;
    std::optional<members::MemberRecord> m_original;
    members::MemberRecord m_current;
    members::MemberSaveExtras m_extras;
    QString m_proposedNo;
    bool m_anySaved = false;
    bool m_missing = false;
    qint64 m_lastSavedId = 0;

    QHash<QString, QLineEdit *> m_edits;
    QHash<QString, QPushButton *> m_buttons;
    QComboBox *m_type = nullptr, *m_sex = nullptr, *m_unit = nullptr, *m_dept = nullptr, *m_doc = nullptr;
    QCheckBox *m_limit = nullptr, *m_auto = nullptr;
    zv::DateBox *m_birth = nullptr, *m_expiry = nullptr;
    QPlainTextEdit *m_remark = nullptr;
    QLabel *m_photo = nullptr;
    QImage *m_image = nullptr;
    std::unique_ptr<zv::IdCardPoller> m_reader;
};
