#pragma once

#include "core/component.h"
#include "storage/fieldkind.h"

#include <QObject>
#include <QVariant>

namespace tivelmar {

class TTable;

/// One field of a cursor. Declared fields are made by the window definition as children of their
/// cursor ("TFloatField", "TStringField", "TDateField", object name "TableAlunosNomeAluno");
/// a cursor without declared fields makes one per file column when it opens.
class TField : public QObject, public Component {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ fieldName WRITE setFieldName)
    Q_PROPERTY(int Size READ size WRITE setSize)
public:
    TField(FieldKind kind, QObject *parent = nullptr);

    FieldKind kind() const { return m_kind; }
    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString &name) { m_fieldName = name; }
    /// Characters a text field holds (20 when none is declared); 0 for numbers and dates.
    int size() const { return m_size; }
    void setSize(int size) { m_size = size; }
    TTable *table() const;
    /// The digits a number field is shown with, leading zeros included (a CEP's 8); 0 for the
    /// general format. Set when the cursor binds its fields (codedigits).
    int digits() const { return m_digits; }
    void setDigits(int digits) { m_digits = digits; }
    /// Whether the field holds a code people write with punctuation (a CEP, CPF, RG or
    /// telephone), which its box drops as it is typed. Set when the cursor binds its fields.
    bool isPunctuatedCode() const { return m_punctuatedCode; }
    void setPunctuatedCode(bool code) { m_punctuatedCode = code; }

    /// The current record's value: double, QString or QDate; a null QVariant when blank.
    QVariant value() const;
    bool isNull() const { return value().isNull(); }
    /// Writes the value into the current record; text is cut to the field's size.
    /// Throws the cursor's "Dataset not in edit or insert mode" outside edit and insert.
    void setValue(const QVariant &value);
    /// The value as a box shows it, in the default locale (empty when blank).
    QString displayText() const;
    /// Reads text as a box does when it is left (empty text blanks the field); throws
    /// EConvertError with the kind's refusal message, leaving the old value.
    void setAsText(const QString &text);
    /// Whether a box on this field takes the character while typing.
    bool isValidChar(QChar c) const;

private:
    friend class FieldBinding;

    FieldKind m_kind;
    // The cursor that binds this field and its place among the cursor's fields, while bound.
    TTable *m_cursor = nullptr;
    int m_boundIndex = -1;
    QString m_fieldName;
    int m_size = 0;
    int m_digits = 0;
    bool m_punctuatedCode = false;
};

class TFloatField : public TField {
    Q_OBJECT
public:
    explicit TFloatField(QObject *parent = nullptr)
        : TField(FieldKind::Number, parent)
    {}
};

class TStringField : public TField {
    Q_OBJECT
public:
    explicit TStringField(QObject *parent = nullptr)
        : TField(FieldKind::Text, parent)
    {
        setSize(fieldtext::defaultTextSize);
    }
};

class TDateField : public TField {
    Q_OBJECT
public:
    explicit TDateField(QObject *parent = nullptr)
        : TField(FieldKind::Date, parent)
    {}
};

} // namespace tivelmar
