/*
 * Builds the tree a module reference picker shows. The first node is "Default" with special
 * sources numbered -1..-N when picking bytes, or a lone "inaktiv" otherwise. Next comes a node for
 * each non-empty module, with its groups. Byte numbers run on from the first module into the
 * second. FindModulRef returns the index path to the first leaf holding a reference.
 */
#include "io/ModulByte.h"

#include <algorithm>

namespace {

// Bytes a reference of each variant covers, and from how many bytes on a group gets a node
// of its own (below that its items hang directly from the module).
struct SVariant {
    // Bytes one item spans.
    int width;
    // From this group size on, items sit under a group node; below it they hang directly from the
    // module.
    int groupNodeFrom;
};
// Indexed by int(pick), so the order must follow EModulPick: Byte, Bit, Word, DWord.
constexpr SVariant kVariants[] = {
    {1, 2}, // byte
    {1, 2}, // bit
    {2, 3}, // word
    {4, 5}, // double word
};

void AddGroup(SModulNode& modul, EModulPick pick, const CModulDef& def, int firstIndex,
              EModulGroup group, int& byteNumber) {
    const int size = std::max(ModulGroupSize(def, group), 0);
    const SVariant v = kVariants[int(pick)];
    if (size >= v.width) {
        SModulNode groupNode{ModulGroupName(group), 0, {}};
        std::vector<SModulNode>& items =
            size >= v.groupNodeFrom ? groupNode.children : modul.children;
        // Items start at every byte where a full width fits, so they overlap: a 4-byte group
        // picked by Word gives 3 items (bytes 1-2, 2-3, 3-4).
        for (int k = 0; k + v.width <= size; ++k) {
            const int index = firstIndex + k;
            const int n = byteNumber + k;
            const std::string first = ModulByteName(def, index);
            switch (pick) {
            case EModulPick::Byte:
                items.push_back({first, n, {}});
                break;
            case EModulPick::Bit: {
                SModulNode byte{first, 0, {}};
                for (int bit = 0; bit < 8; ++bit)
                    byte.children.push_back(
                        {first + "." + std::to_string(bit), 8 * (n - 1) + bit + 1, {}});
                items.push_back(std::move(byte));
                break;
            }
            case EModulPick::Word:
                items.push_back({first + "," + ModulByteName(def, index + 1), n, {}});
                break;
            case EModulPick::DWord:
                items.push_back({first + "..." + ModulByteName(def, index + 3), n, {}});
                break;
            }
        }
        // The group node is moved in only after `items` (which may alias its children) is filled.
        // A 2-byte group picked by Word has size 2 < 3, so its single item went straight under the
        // module.
        if (size >= v.groupNodeFrom) modul.children.push_back(std::move(groupNode));
    }
    // A group too small for an item still takes its place in the numbering.
    byteNumber += size;
}

} // namespace

std::vector<SModulNode> BuildModulTree(EModulPick pick, const CModulDef* def1,
                                       const CModulDef* def2) {
    std::vector<SModulNode> tree;
    if (pick == EModulPick::Byte) {
        SModulNode root{"Default", 0, {}};
        for (int n = 1; n <= kModulSpecialSources; ++n)
            root.children.push_back({std::to_string(n), -n, {}});
        tree.push_back(std::move(root));
    } else {
        tree.push_back({"inaktiv", 0, {}});
    }
    // Numbering starts at 1 and is not reset between def1 and def2.
    int byteNumber = 1;
    for (const CModulDef* def : {def1, def2}) {
        // A null or empty definition adds no node and takes no numbers.
        if (!def || def->Total() <= 0) continue;
        SModulNode modul{def->Label(), 0, {}};
        int index = 0;
        for (int g = 0; g < kModulGroups; ++g) {
            const EModulGroup group = EModulGroup(g);
            AddGroup(modul, pick, *def, index, group, byteNumber);
            // The index advances by the group size even when the group produced no items; a
            // negative size counts as 0.
            index += std::max(ModulGroupSize(*def, group), 0);
        }
        tree.push_back(std::move(modul));
    }
    return tree;
}

bool PickableRef(const SModulNode& node, int& ref) {
    if (!node.IsLeaf()) return false;
    ref = node.nRef;
    return true;
}

namespace {

bool FindPath(const std::vector<SModulNode>& nodes, int ref, std::vector<int>& path) {
    for (int i = 0; i < int(nodes.size()); ++i) {
        path.push_back(i);
        const SModulNode& node = nodes[size_t(i)];
        // Depth-first search: the first leaf with a matching reference wins, and a leaf that does
        // not match is backed out of the path.
        if ((node.IsLeaf() && node.nRef == ref) || FindPath(node.children, ref, path)) return true;
        path.pop_back();
    }
    return false;
}

} // namespace

std::vector<int> FindModulRef(const std::vector<SModulNode>& tree, int ref) {
    std::vector<int> path;
    // Comes back empty when no leaf holds `ref`.
    FindPath(tree, ref, path);
    return path;
}
