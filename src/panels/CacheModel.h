#pragma once

#include "store/EventRecords.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <optional>
#include <vector>

namespace mirelto {

class AppStore;
class FocusWatch;

// Title, colour and symbol of a cache file kind; anything but the nine
// named kinds is "Other".
namespace CacheKind {
const QStringList& order();
QString title(const QString& kind);
QColor color(const QString& kind);
QString icon(const QString& kind);
} // namespace CacheKind

// The cache page's state over the focused app's cache listing: the kind
// buckets, the source choices, the filtered and sorted files and the
// selection, which asks the app for a preview when one may be shown.
class CacheModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { fileColumn, sourceColumn, typeColumn, sizeColumn, modifiedColumn, columnCount_ };
    enum Role { IdRole = Qt::UserRole + 1, KindRole, FolderRole };
    static constexpr double previewLimit = 3'145'728;

    struct Bucket {
        QString kind;
        qint64 size = 0;
        qint64 count = 0;
    };

    explicit CacheModel(AppStore& store, QObject* parent = nullptr);

    // A size the app sent as a byte count the formatter can take: NaN is 0,
    // the rest clamped to the signed 64-bit range.
    static qint64 bytes(double size);
    // The Modified column: day and short month name, hour and minute, in
    // the locale's order and clock.
    static QString modifiedText(const QDateTime& when, const QLocale& locale = QLocale());
    // Whether a file's path stays inside its own file: not empty (the whole
    // folder), not absolute, no ".." segment.
    static bool safePath(const QString& path);

    const CacheSnapshot* snapshot() const { return snapshot_ ? &*snapshot_ : nullptr; }
    const std::vector<Bucket>& buckets() const { return buckets_; }
    qint64 barTotal() const;
    qint64 folderTotal() const;
    const QStringList& owners() const { return owners_; }
    // "Showing the N largest of M files" when the app listed fewer than it counted.
    QString caption() const;

    QString query() const { return query_; }
    void setQuery(const QString& query);
    QString kind() const { return kind_; }
    void setKind(const QString& kind);
    void toggleKind(const QString& kind);
    QString owner() const { return owner_; }
    void setOwner(const QString& owner);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    const CacheFile& file(int row) const { return snapshot_->files[size_t(shown_[size_t(row)])]; }
    std::optional<int> rowOfId(const QString& id) const;
    // The first listed file with this id, filters or not.
    const CacheFile* find(const QString& id) const;
    const CacheRoot* folder(const QString& id) const;

    std::optional<QString> selection() const { return selection_; }
    // Selects a file (or none); a newly selected file that may be previewed
    // and has no preview yet is asked of the app.
    void select(const std::optional<QString>& id);
    const CachePreview* preview(const QString& id) const;
    std::optional<QUuid> device() const;

    void refresh();
    // Empties a folder in the app and drops the selection.
    void clear(const CacheRoot& root);
    // Deletes the selected file in the app, when its path stays inside it.
    void deleteSelected();

Q_SIGNALS:
    void snapshotChanged();
    void selectionChanged();
    void previewsChanged();

private:
    void reload();
    void filter();
    // Each file's place in collation order of a text column (equal texts
    // share one), made once per snapshot: sorting then compares integers
    // instead of collating whole paths for every pair.
    const std::vector<int>& ranks(int column);

    AppStore& store_;
    FocusWatch* focus_;
    std::optional<CacheSnapshot> snapshot_;
    std::vector<Bucket> buckets_;
    QStringList owners_;
    std::vector<int> shown_;
    QString query_;
    QString kind_;
    QString owner_;
    int sortColumn_ = sizeColumn;
    Qt::SortOrder sortOrder_ = Qt::DescendingOrder;
    QCollator collator_;
    std::vector<int> ranks_[columnCount_];
    std::optional<QString> selection_;
};

} // namespace mirelto
