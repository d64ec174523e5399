/*
 * Backs the list with a one-column string model and a selection model over it, so an index is a
 * row. A lower-case set of the entries answers case-blind look-ups; it is built lazily and marked
 * stale by every model change signal, but append extends it in place when it was valid. Methods
 * that take an index throw std::out_of_range outside 0 to count-1, except setCurrentIndex(-1),
 * which clears the current entry.
 */
#include "TableList.h"

#include <stdexcept>

namespace tablemill {

TableList::TableList(QObject* parent) : QObject(parent), selection_(&model_) {
    // Any insert, removal, reset or data change makes the next look-up rebuild the set.
    const auto forget = [this] { lowerCaseNamesValid_ = false; };
    connect(&model_, &QAbstractItemModel::rowsInserted, this, forget);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(&model_, &QAbstractItemModel::modelReset, this, forget);
    connect(&model_, &QAbstractItemModel::dataChanged, this, forget);
}

bool TableList::containsIgnoringCase(const QString& name) const {
    if (!lowerCaseNamesValid_) {
        lowerCaseNames_.clear();
        for (const QString& entry : model_.stringList()) lowerCaseNames_.insert(entry.toLower());
        lowerCaseNamesValid_ = true;
    }
    return lowerCaseNames_.contains(name.toLower());
}

void TableList::setAllSelected(bool selected) {
    // An empty list has no rows to span, so it returns before building a range.
    if (count() == 0) return;
    const QItemSelection all(model_.index(0, 0), model_.index(count() - 1, 0));
    selection_.select(all, selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

int TableList::count() const {
    return model_.rowCount();
}

QModelIndex TableList::indexAt(int index) const {
    if (index < 0 || index >= count()) {
        throw std::out_of_range("Invalid list index: " + std::to_string(index));
    }
    return model_.index(index, 0);
}

QString TableList::text(int index) const {
    return indexAt(index).data().toString();
}

QStringList TableList::entries() const {
    return model_.stringList();
}

bool TableList::isSelected(int index) const {
    return selection_.isSelected(indexAt(index));
}

void TableList::setSelected(int index, bool selected) {
    selection_.select(indexAt(index),
                      selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

int TableList::currentIndex() const {
    const QModelIndex current = selection_.currentIndex();
    // With no current index set, the result is -1.
    return current.isValid() ? current.row() : -1;
}

void TableList::setCurrentIndex(int index) {
    if (index == -1) {
        // NoUpdate moves the focus without touching the selected flags.
        selection_.setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    selection_.setCurrentIndex(indexAt(index), QItemSelectionModel::NoUpdate);
}

void TableList::clear() {
    selection_.clear();
    model_.setStringList({});
}

void TableList::append(const QString& name) {
    append(QStringList{name});
}

void TableList::append(const QStringList& names) {
    if (names.isEmpty()) return;
    // A send appends a name per table: keep the look-up set instead of building it again.
    const bool keep = lowerCaseNamesValid_;
    const int first = count();
    model_.insertRows(first, static_cast<int>(names.size()));
    // Each setData emits dataChanged, which resets the flag again.
    for (int i = 0; i < names.size(); ++i) model_.setData(model_.index(first + i, 0), names[i]);
    if (!keep) return;
    for (const QString& name : names) lowerCaseNames_.insert(name.toLower());
    lowerCaseNamesValid_ = true;
}

void TableList::removeAt(int index) {
    // indexAt throws for an index outside the list before any row is removed.
    model_.removeRows(indexAt(index).row(), 1);
}

}  // namespace tablemill
