// The byte and bit pickers ("BCD", or the caller's title): a tree of the references into the
// process image of two IO-bus modules (io/ModulByte.h). A double click on an item without
// children picks its reference and closes the dialog.
#pragma once

#include <QDialog>

#include <vector>

#include "io/ModulByte.h"

class QTreeWidget;
class QTreeWidgetItem;

class CModulByteDlg : public QDialog {
    Q_OBJECT
public:
    // Starts with the item of `ref` selected (when there is one).
    CModulByteDlg(EModulPick pick, const CModulDef* def1, const CModulDef* def2, int ref,
                  const QString& title = {}, QWidget* parent = nullptr);
    int Ref() const { return m_nRef; }
    QTreeWidget* Tree() const { return m_pTree; }

private:
    void OnDoubleClick(QTreeWidgetItem* item);

    std::vector<SModulNode> m_tree;
    QTreeWidget* m_pTree;
    int m_nRef;
};
