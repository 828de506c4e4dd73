#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace mirelto {

class AppStore;
class FocusWatch;

// The storage page's state over the focused app's key-value storages: the
// storage shown, its rows sorted by key and narrowed by the filter, and the
// editor's selection and draft. Every change goes to the app; the rows change
// only when the app reports the storage again.
class StorageModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1 };
    // What a table cell shows of a value: its first line, at most this long.
    static constexpr qsizetype cellChars = 512;

    explicit StorageModel(AppStore& store, QObject* parent = nullptr);

    // The focused app's storage names in code-point order.
    const QStringList& names() const { return names_; }
    // The storage shown: the picked one while it exists, else the first.
    std::optional<QString> current() const { return current_; }
    std::optional<QString> storageName() const { return storageName_; }
    // Picks a storage and clears the selection.
    void pick(const QString& name);

    QString query() const { return query_; }
    void setQuery(const QString& query);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QString keyAt(int row) const;
    std::optional<int> rowOfKey(const QString& key) const;

    // The stored value of a key of the shown storage.
    const QString* value(const QString& key) const;

    std::optional<QString> selection() const { return selection_; }
    // Selects a key (or none) and loads the draft from its value.
    void select(const std::optional<QString>& key);
    // The key editor is shown, rather than the new-key form.
    bool editsSelection() const;

    QString draft() const { return draft_; }
    // Typing: the draft is the user's from now on.
    void editDraft(const QString& text);
    bool draftEdited() const { return edited_; }
    QString newKey() const { return newKey_; }
    void setNewKey(const QString& key) { newKey_ = key; }

    // Sends the selected key's draft; an untouched draft sends the value as
    // stored, not its re-indented form.
    void save();
    void copy() const;
    // Removes the selected key in the app and clears the selection.
    void remove();
    // Whether "Add" would replace a value the storage holds.
    bool addReplaces() const;
    void add();
    void refresh();

Q_SIGNALS:
    // The storage names, the current storage or its rows changed.
    void storagesChanged();
    void selectionChanged();
    void draftChanged();

private:
    struct Row {
        QString key;
        QString lowerKey;
        QString lowerValue;
    };
    void reload();
    void filter();
    void loadDraft();
    void setDraft(const QString& text, bool edited);
    const std::map<QString, QString>* items() const;

    AppStore& store_;
    FocusWatch* focus_;
    QStringList names_;
    std::optional<QString> storageName_;
    std::optional<QString> current_;
    // All keys of the current storage in code-point order, with their
    // lower-cased texts made once per report.
    std::vector<Row> all_;
    std::vector<int> shown_;
    QString query_;
    std::optional<QString> selection_;
    QString draft_;
    bool edited_ = false;
    QString newKey_;
};

} // namespace mirelto
