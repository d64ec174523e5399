#include "TableList.h"

#include <stdexcept>

namespace tablemill {

TableList::TableList(QObject* parent) : QObject(parent), selection_(&model_) {}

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
    return current.isValid() ? current.row() : -1;
}

void TableList::setCurrentIndex(int index) {
    if (index == -1) {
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
    const int first = count();
    model_.insertRows(first, static_cast<int>(names.size()));
    for (int i = 0; i < names.size(); ++i) model_.setData(model_.index(first + i, 0), names[i]);
}

void TableList::removeAt(int index) {
    model_.removeRows(indexAt(index).row(), 1);
}

}  // namespace tablemill
