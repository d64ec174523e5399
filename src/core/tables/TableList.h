#pragma once

#include <QItemSelectionModel>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QStringListModel>

namespace tablemill {

// The tables of one database as the user sees them: entries (names exactly as the server
// returned them), a selected flag per entry, and a current index (-1 when none). The tables
// screen shows it in a multi-selection list view; the command-line program and the tests use
// it without a view.
class TableList : public QObject {
    Q_OBJECT

  public:
    explicit TableList(QObject* parent = nullptr);

    int count() const;
    QString text(int index) const;
    QStringList entries() const;

    bool isSelected(int index) const;
    void setSelected(int index, bool selected);
    // Every entry at once, as one range: selection look-ups stay flat however long the list.
    void setAllSelected(bool selected);

    // True when an entry equals `name` after both are put in lower case.
    bool containsIgnoringCase(const QString& name) const;

    // The entry that has the focus, or -1 when none. Independent of the selected flags.
    int currentIndex() const;
    void setCurrentIndex(int index);

    void clear();
    void append(const QString& name);
    void append(const QStringList& names);
    void removeAt(int index);

    QStringListModel* model() { return &model_; }
    QItemSelectionModel* selectionModel() { return &selection_; }

  private:
    QModelIndex indexAt(int index) const;

    QStringListModel model_;
    QItemSelectionModel selection_;
    // The entries in lower case, built on first use and dropped on any change of the model.
    mutable QSet<QString> lowerCaseNames_;
    mutable bool lowerCaseNamesValid_ = false;
};

}  // namespace tablemill
