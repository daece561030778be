/*
 * Keeps a fixed-size table of logic terms and converts it between the term editor, the drive's
 * byte form and the configuration file's text form. Input terms print as "I3" and go into the
 * first free entry. Set and reset terms print their own entry number, so where they sit in the
 * table is part of their meaning, and ReadTexts puts them back at that entry. Query remembers an
 * entry for the next Set to act on; Clear, Compact and Set all drop that memory, so each Set needs
 * its own Query. GetTermValues and PutTermValues link the table to the configuration section with
 * one record per target bit, and record 0 clears the table.
 */
#include "io/TermTable.h"

#include "drivelink/Intelhex.h"
#include "io/IoFunctions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Names the text list a kind is printed into. WriteTexts uses it as an index into its list array,
// so the order plain, set, reset must match that array.
enum ETermList { kPlain, kSetList, kResetList };

// Which list a kind belongs to in the text form, and how one term is printed.
struct SKindText {
    uint8_t kind;
    ETermList list;
    const char* prefix; // before the numbers
    bool entry;         // prints the entry number
    bool operand;       // prints the operand
};
constexpr SKindText kKindTexts[] = {
    {kTermInput, kPlain, "I", false, true},        {kTermInputInv, kPlain, "/I", false, true},
    {kTermSet, kSetList, "(", true, true},         {kTermSetInv, kSetList, "/(", true, true},
    {kTermSetConst, kSetList, "1(", true, false},  {kTermReset, kResetList, "(", true, true},
    {kTermResetInv, kResetList, "/(", true, true}, {kTermResetConst, kResetList, "1(", true, false},
};

// A linear search. Kinds not in the table, kTermEmpty among them, give null and are not printed.
const SKindText* KindText(uint8_t kind) {
    for (const SKindText& k : kKindTexts)
        if (k.kind == kind) return &k;
    return nullptr;
}

// The kinds a set or reset list gives for "(a,b)", "/(a,b)" and "1(a)".
struct SListKinds {
    uint8_t plain, inverted, constant;
};
constexpr SListKinds kSetKinds{kTermSet, kTermSetInv, kTermSetConst};
constexpr SListKinds kResetKinds{kTermReset, kTermResetInv, kTermResetConst};

// "%u" as the C scan reads it: blanks, an optional sign, digits; false without digits.
bool ScanNumber(const char*& p, unsigned& value) {
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    // On failure p goes back to just after the blanks, so the caller sees no number consumed.
    if (*p < '0' || *p > '9') return p = start, false;
    char* end = nullptr;
    // strtoul parses from start, sign included. For "12)" the value is 12 and p stops at ")".
    value = unsigned(std::strtoul(start, &end, 10));
    p = end;
    return true;
}

// Consumes one expected character; on a mismatch p stays where it is.
bool Literal(const char*& p, char c) {
    if (*p != c) return false;
    ++p;
    return true;
}

std::vector<std::string> SplitTerms(const std::string& list) {
    std::vector<std::string> terms;
    size_t pos = 0;
    // Using "<=" gives one term more than there are '+' signs. "" gives one empty term, "I1+I2"
    // gives "I1" and "I2", and a trailing '+' adds an empty term that the parsers skip.
    while (pos <= list.size()) {
        size_t plus = list.find('+', pos);
        if (plus == std::string::npos) plus = list.size();
        terms.push_back(list.substr(pos, plus - pos));
        pos = plus + 1;
    }
    return terms;
}

} // namespace

void CTermTable::Clear() {
    std::fill(m_aTerms.begin(), m_aTerms.end(), STerm{});
    // The remembered index is dropped, so a Set after Clear fails.
    m_nRemembered = -1;
}

void CTermTable::Compact() {
    // stable_partition keeps the non-empty entries in their relative order. For example, empty, A,
    // empty, B becomes A, B, empty, empty, so B's entry number changes from 4 to 2.
    auto end = std::stable_partition(m_aTerms.begin(), m_aTerms.end(),
                                     [](const STerm& t) { return t.kind != kTermEmpty; });
    std::fill(end, m_aTerms.end(), STerm{});
    // The indices have moved, so a remembered entry would now point at the wrong term.
    m_nRemembered = -1;
}

int CTermTable::FirstEmpty() const {
    for (int i = 0; i < Size(); ++i)
        if (m_aTerms[size_t(i)].kind == kTermEmpty) return i;
    return -1;
}

int CTermTable::Query(int input, int target) {
    m_nRemembered = -1;
    for (int i = 0; i < Size(); ++i) {
        const STerm& t = m_aTerms[size_t(i)];
        // The scan stops at the first empty entry, so only entries before it are compared; Set and
        // Compact keep non-empty entries at the front. A full table without a match returns 0 and
        // leaves nothing remembered.
        if (t.kind == kTermEmpty) {
            m_nRemembered = i;
            return kTermCanInvert | kTermCanAdd;
        }
        // A match needs only the operand and target to agree, whatever the kind.
        if (t.operand == input && t.target == target) {
            m_nRemembered = i;
            return kTermCanDelete;
        }
    }
    return 0;
}

bool CTermTable::Set(uint8_t kind, int input, int target) {
    const int i = m_nRemembered;
    if (i < 0 || i >= Size()) return false;
    // The remembered entry is used up, so a second Set without a new Query fails.
    m_nRemembered = -1;
    if (kind == kTermEmpty) {
        // Erasing and then appending an empty entry keeps the size fixed and moves every later
        // entry down by one.
        m_aTerms.erase(m_aTerms.begin() + i);
        m_aTerms.push_back(STerm{});
        return true;
    }
    // input and target are stored as bytes, so a value above 255 keeps only its low byte.
    m_aTerms[size_t(i)] = STerm{kind, uint8_t(input), uint8_t(target)};
    return true;
}

void CTermTable::RemoveTarget(int target) {
    for (STerm& t : m_aTerms)
        if (t.kind != kTermEmpty && t.target == target) t = STerm{};
    Compact();
}

std::vector<std::string> CTermTable::InputTargets(int input) const {
    std::vector<std::string> names;
    for (const STerm& t : m_aTerms)
        if (t.IsInput() && t.operand == input && svx::io::InputFunctionOffered(t.target))
            names.push_back(std::string(t.kind == kTermInputInv ? "/" : "") +
                            svx::io::InputFunctionName(t.target));
    return names;
}

void CTermTable::FormatTarget(int target, bool& first, bool& found,
                              const std::function<std::string(int input)>& inputName,
                              std::string& line) const {
    for (const STerm& t : m_aTerms) {
        // `first` belongs to the caller, so a line covering several targets gets " = " once and "
        // + " before every later term.
        if (!t.IsInput() || t.target != target) continue;
        line += ' ';
        line += first ? '=' : '+';
        line += ' ';
        if (t.kind == kTermInputInv) line += '/';
        // Without an inputName, the raw operand number is printed.
        line += inputName ? inputName(t.operand) : std::to_string(t.operand);
        first = false;
        found = true;
    }
}

bool CTermTable::Encode(CIntelHex& rec) const {
    // Every entry, empty ones included, becomes the three bytes kind, operand, target, so a
    // 15-entry table gives 45 bytes. The loop returns false at the first byte the record refuses.
    for (const STerm& t : m_aTerms)
        if (!rec.AddByte(t.kind) || !rec.AddByte(t.operand) || !rec.AddByte(t.target)) return false;
    return true;
}

void CTermTable::Decode(const uint8_t* data, int n) {
    Clear();
    // Only whole entries are read. n = 47 gives 15 entries; n = 10 gives 3 and drops the tenth
    // byte; entries beyond the table's size are ignored.
    const int entries = std::min(n / kEntryBytes, Size());
    for (int i = 0; i < entries; ++i)
        m_aTerms[size_t(i)] = STerm{data[3 * i], data[3 * i + 1], data[3 * i + 2]};
}

void CTermTable::WriteTexts(const STermNaming& naming, int target, std::string& plain,
                            std::string& set, std::string& reset) const {
    std::string* lists[] = {&plain, &set, &reset};
    for (std::string* l : lists)
        l->clear();
    // Two unsigned numbers of at most ten digits each, plus "," and ")", fit in 32 bytes.
    char buf[32];
    for (int i = 0; i < Size(); ++i) {
        const STerm& t = m_aTerms[size_t(i)];
        const SKindText* k =
            t.kind != kTermEmpty && t.target == target ? KindText(t.kind) : nullptr;
        if (!k) continue;
        std::string text = k->prefix;
        if (k->list == kPlain) {
            // Input terms print a number for the page. With printNumbers covering the operand,
            // operand 2 prints printNumbers[2]; otherwise it prints 3, giving "I3".
            const unsigned number = t.operand < naming.printNumbers.size()
                                        ? naming.printNumbers[t.operand]
                                        : unsigned(t.operand) + 1;
            text += std::to_string(number);
        } else if (k->operand) {
            std::snprintf(buf, sizeof buf, "%u,%u)", unsigned(i + 1), unsigned(t.operand));
            text += buf;
        } else {
            std::snprintf(buf, sizeof buf, "%u)", unsigned(i + 1));
            text += buf;
        }
        *lists[k->list] += text + "+";
    }
    // Each term was appended with a trailing '+'. Removing the last one leaves, for example,
    // "I1+/I2".
    for (std::string* l : lists)
        if (!l->empty()) l->pop_back();
}

bool CTermTable::ReadTexts(const STermNaming& naming, int target, const std::string& plain,
                           const std::string& set, const std::string& reset) {
    const uint8_t t = uint8_t(target);
    // Plain terms are read first, into free entries, so a later set or reset term that names such
    // an entry moves the input term on.
    for (const std::string& term : SplitTerms(plain)) {
        const char* p = term.c_str();
        const bool inverted = Literal(p, '/');
        unsigned n = 0;
        // A term is skipped unless it is "I" or "/I" followed by a number of at least 1; empty
        // terms are skipped too.
        if (!Literal(p, 'I') || !ScanNumber(p, n) || n == 0) continue;
        const int entry = FirstEmpty();
        if (entry < 0) return false; // it would need one entry more than the table has
        unsigned operand = n - 1;
        // Number n maps back to operand n - 1, clipped to maxOperand. "I9" with maxOperand 5 gives
        // operand 5.
        if (naming.maxOperand >= 0) operand = std::min(operand, unsigned(naming.maxOperand));
        m_aTerms[size_t(entry)] =
            STerm{uint8_t(inverted ? kTermInputInv : kTermInput), uint8_t(operand), t};
    }
    // The set list is read first, then the reset list; each list is paired with the kinds it
    // produces.
    for (const auto& [list, kinds] : {std::pair{&set, kSetKinds}, std::pair{&reset, kResetKinds}}) {
        for (const std::string& term : SplitTerms(*list)) {
            const char* p = term.c_str();
            unsigned a = 0, b = 0;
            uint8_t kind = 0;
            // "1(a)" is a constant term; "(a,b)" and "/(a,b)" also carry operand b.
            if (Literal(p, '1')) {
                if (!Literal(p, '(') || !ScanNumber(p, a) || !Literal(p, ')')) continue;
                kind = kinds.constant;
            } else {
                const bool inverted = Literal(p, '/');
                if (!Literal(p, '(') || !ScanNumber(p, a) || !Literal(p, ',') ||
                    !ScanNumber(p, b) || !Literal(p, ')'))
                    continue;
                kind = inverted ? kinds.inverted : kinds.plain;
            }
            // a is the 1-based entry number. A value of 0, or one beyond the table, skips the
            // term, so "(16,1)" is ignored in a 15-entry table.
            if (a == 0 || a > unsigned(Size())) continue;
            STerm& slot = m_aTerms[size_t(a - 1)];
            // An input term read earlier went to the first free entry, which this term names
            // for itself: the input term moves on instead of being lost.
            if (slot.IsInput()) {
                int entry = -1;
                for (int i = 0; i < Size() && entry < 0; ++i)
                    if (i != int(a - 1) && m_aTerms[size_t(i)].kind == kTermEmpty) entry = i;
                if (entry < 0) return false;
                m_aTerms[size_t(entry)] = slot;
            }
            // Whatever else the entry held is replaced. Constant terms get operand 0.
            slot = STerm{kind, uint8_t(kind == kinds.constant ? 0 : b), t};
        }
    }
    return true;
}

// ---- Configuration section form --------------------------------------------------------

const SConfigField kTermFields[3] = {
    {"", EConfigCodec::None, "?"},
    {".Set", EConfigCodec::None, "?"},
    {".Reset", EConfigCodec::None, "?"},
};

bool GetTermValues(const CTermTable& table, const STermNaming& naming, int index,
                   CConfigValues& values, bool forWriting) {
    // An index outside the target bits returns false, which ends the section.
    if (index < 0 || index >= svx::io::kInputFunctionBits) return false;
    if (!svx::io::InputFunctionOffered(index)) return true; // no key of its own
    // The prefix is set even when only reading, so the keys are named the same way in both
    // directions.
    values.SetPrefix(svx::io::KeySafeName(svx::io::InputFunctionName(index)));
    if (forWriting) {
        std::string plain, set, reset;
        table.WriteTexts(naming, index, plain, set, reset);
        values.SetText(1, plain);
        values.SetText(2, set);
        values.SetText(3, reset);
    }
    return true;
}

bool PutTermValues(CTermTable& table, const STermNaming& naming, int index,
                   const CConfigValues& values) {
    // The table is cleared once, on the first record, so each following record adds to it instead
    // of to the table's earlier contents.
    if (index == 0) table.Clear();
    if (!svx::io::InputFunctionOffered(index)) return true;
    // Returns false when the terms no longer fit in the table.
    return table.ReadTexts(naming, index, values.Text(1), values.Text(2), values.Text(3));
}
