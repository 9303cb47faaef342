#pragma once

#include "data/ttable.h"

#include <QPointer>
#include <QString>

class QWidget;

namespace tivelmar {

class TForm;

/// What the record button bar's buttons do, for the three registration windows. Every action but
/// closing first moves the focus to the window's first bound control, which writes the value
/// pending in the control that had it before the table operation starts; errors propagate to
/// the handler's caller (the application's error box).
class RecordBar {
public:
    struct Settings {
        QString table;        ///< the cursor acted on ("TableAlunos")
        QString firstControl; ///< gets the focus at the start of every action but closing
        bool askBeforeDelete; ///< "Você deseja excluir o registro   ? " before Delete
        bool confirmSave;     ///< " Registro Salvo com sucesso" after a successful Post
        QString codeField;    ///< with nameField, names the record in the delete question
        QString nameField;
    };
    RecordBar(TForm &window, Settings settings);

    /// Looks up the table and the first control once the window's definition is loaded.
    void bind();

    void prior();
    void next();
    /// The first and the last record, as "Anterior" and "Avançar" step (for the record keys).
    void first();
    void last();
    void insert();
    void edit();
    void remove();
    void save();
    /// Hides the window; a pending edit or insert stays pending.
    void close();

    TTable *table() const { return m_table; }

    static const QString deleteQuestion;
    /// The delete question for the current record: deleteQuestion, then a line with its code and
    /// name ("Código 2: Ana Souza"), left out when both are blank.
    QString deleteQuestionForRecord() const;
    static const QString savedMessage;

private:
    void focusFirstControl();

    TForm &m_window;
    Settings m_settings;
    QPointer<TTable> m_table;
    QPointer<QWidget> m_firstControl;
};

} // namespace tivelmar
