#pragma once

#include "data/rollcall.h"
#include "toolkit/tform.h"

#include <QList>
#include <memory>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tivelmar {

class RollCallList;
class TDBLookupComboBox;
class TTable;

/// The roll call window: one class (instructor, the instructor's modality, weekday, month and a
/// complement) and its students, first those with an entry of that instructor and modality in
/// the last 60 days, then any other added through the find box; "Registrar presença" writes one
/// attendance entry per checked student in one transaction and says how many. A student already
/// entered for the class today is greyed and never written twice. The weekday and the month are
/// today's at each opening, and the focus opens on the instructor box. "Sair" closes it.
class TFormChamada : public TForm {
    Q_OBJECT
public:
    explicit TFormChamada(QWidget *parent = nullptr);
    ~TFormChamada() override;

    TDBLookupComboBox *instructorBox() const { return m_instructor; }
    QComboBox *modalityBox() const { return m_modality; }
    QList<QRadioButton *> weekdayButtons() const { return m_weekdays; }
    QComboBox *monthBox() const { return m_month; }
    QLineEdit *complementBox() const { return m_complement; }
    RollCallList *studentList() const { return m_list; }
    QLineEdit *findBox() const { return m_find; }
    QPushButton *registerButton() const { return m_register; }
    QPushButton *closeButton() const { return m_close; }
    QLabel *statusLine() const { return m_status; }
    /// The class as the window's boxes tell it now.
    RollCallClass lesson() const;

protected:
    void loaded() override;
    void showEvent(QShowEvent *event) override;

private:
    void makeControls();
    QWidget *makeWeekdays(QWidget *parent);
    void placeTabOrder();
    void instructorChosen();
    void modalityChosen();
    void classChanged();
    void addFromFind();
    void registerPresence();
    void tell(const QString &text);

    std::unique_ptr<RollCall> m_rollCall;
    TTable *m_instructors = nullptr;
    TDBLookupComboBox *m_instructor = nullptr;
    // The controls below are made by the window and owned by its client area.
    QComboBox *m_modality = nullptr;
    QButtonGroup *m_weekdayGroup = nullptr;
    QList<QRadioButton *> m_weekdays;
    QComboBox *m_month = nullptr;
    QLineEdit *m_complement = nullptr;
    RollCallList *m_list = nullptr;
    QLineEdit *m_find = nullptr;
    QPushButton *m_register = nullptr;
    QPushButton *m_close = nullptr;
    QLabel *m_status = nullptr;
};

/// The program-wide instance (made at start, owned by the window set).
extern TFormChamada *FormChamada;

} // namespace tivelmar
