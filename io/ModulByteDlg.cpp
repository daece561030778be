/*
 * Shows the tree from BuildModulTree in a QTreeWidget, copying each node's reference and leaf flag
 * into its item. On opening it expands to and selects the item whose reference FindModulRef
 * locates. A double click on a leaf stores that leaf's reference and accepts. Double clicks on
 * group or module nodes do nothing, so Ref() keeps the starting reference until a leaf is picked.
 */
#include "io/ModulByteDlg.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The reference of a leaf travels in its item; group and module nodes carry none.
constexpr int kRefRole = Qt::UserRole;
// Kept apart from the reference because a leaf can have reference 0 ("inaktiv"), which group and
// module nodes also carry.
constexpr int kLeafRole = Qt::UserRole + 1;

// Adds the items depth first in node order, so each item's child positions match its node's child
// indexes, which the path from FindModulRef relies on.
void AddNodes(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<SModulNode>& nodes) {
    for (const SModulNode& node : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, QString::fromStdString(node.strText));
        item->setData(0, kRefRole, node.nRef);
        item->setData(0, kLeafRole, node.IsLeaf());
        AddNodes(item, tree, node.children);
    }
}

} // namespace

CModulByteDlg::CModulByteDlg(EModulPick pick, const CModulDef* def1, const CModulDef* def2, int ref,
                             const QString& title, QWidget* parent)
    : QDialog(parent), m_tree(BuildModulTree(pick, def1, def2)), m_nRef(ref) {
    setWindowTitle(title.isEmpty() ? QString(kModulPickCaption) : title);
    m_pTree = new QTreeWidget(this);
    m_pTree->setHeaderHidden(true);
    AddNodes(nullptr, m_pTree, m_tree);
    // The path is walked one position per level, first among the top-level items and then among
    // children. Each item with children is expanded so the target shows. An empty path selects
    // nothing.
    const std::vector<int> path = FindModulRef(m_tree, ref);
    QTreeWidgetItem* item = nullptr;
    for (int i : path) {
        item = item ? item->child(i) : m_pTree->topLevelItem(i);
        if (item && item->childCount() > 0) item->setExpanded(true);
    }
    if (item) m_pTree->setCurrentItem(item);
    connect(m_pTree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* it) { OnDoubleClick(it); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTree);
    resize(260, 360);
}

void CModulByteDlg::OnDoubleClick(QTreeWidgetItem* item) {
    if (!item || !item->data(0, kLeafRole).toBool()) return;
    m_nRef = item->data(0, kRefRole).toInt();
    accept();
}
