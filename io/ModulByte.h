// The tree the byte and bit pickers (`CModulByteDlg`) show: the references into the process
// image of up to two IO-bus modules, in four variants. The tree is built here, free of any
// toolkit; the dialog only shows it and hands back the reference of the item picked.
//
// References, as the pickers give them back:
// - byte, word, double word: the running byte number from 1 over both modules (module 1's E,
//   E/A, A and R bytes, then module 2's) of the (first) byte; 0 = none ("Default" or
//   "inaktiv"); -n = special source n (byte picker only, n = 1..100);
// - bit: the running bit number from 1, 8 x (byte number - 1) + bit + 1; 0 = "inaktiv".
#pragma once

#include <string>
#include <vector>

#include "io/ModulDef.h"

enum class EModulPick { Byte, Bit, Word, DWord };

struct SModulNode {
    std::string strText;
    int nRef = 0;                     // the reference of an item without children
    std::vector<SModulNode> children; // an item with children cannot be picked itself
    bool IsLeaf() const { return children.empty(); }
};

// The top-level items: the root item, then a node per module that has a definition (null or
// without bytes: left out), labelled with the module's label.
std::vector<SModulNode> BuildModulTree(EModulPick pick, const CModulDef* def1,
                                       const CModulDef* def2);
// The item picked by a double click: its reference when it has no children.
bool PickableRef(const SModulNode& node, int& ref);
// The path of child positions to the leaf with reference `ref`; empty when none has it.
std::vector<int> FindModulRef(const std::vector<SModulNode>& tree, int ref);

// The number of special sources of the byte picker.
constexpr int kModulSpecialSources = 100;
// The caption of the pickers unless the caller gives a title.
constexpr const char* kModulPickCaption = "BCD";
