/*
 * Turns a set of JSON content files into a slightly broken one and reports how the content loader
 * takes it. read_content fills a FileSet, case_seed gives each case its own seed, mutate changes
 * the texts in memory, and check writes them out and sorts the loader's errors. A file that parses
 * is mostly changed as a tree of nodes and written back, otherwise as plain bytes. The random
 * choices come from the one Rng passed along, so adding, removing or reordering a draw can change
 * what a known seed produces.
 */
#include "content_fuzz.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/content/scene_loader.h"
#include "platform/json/json.h"

namespace content_fuzz {

namespace fs = std::filesystem;
using engine::content::Node;

// Keys are paths relative to dir with forward slashes. The map keeps them sorted, so the order in
// which the directory is walked has no effect on which file mutate picks for a given draw.
FileSet read_content(const fs::path& dir)
{
    FileSet files;
    for (const auto& f : fs::recursive_directory_iterator(dir)) {
        if (!f.is_regular_file() || f.path().extension() != ".json")
            continue;
        // Binary mode keeps the exact bytes; check writes in binary too, so an unchanged file
        // reaches the work folder as it was read.
        std::ifstream in(f.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        files.emplace(fs::relative(f.path(), dir).generic_string(), text.str());
    }
    return files;
}

// The state itself moves on by a fixed step and only the returned copy is scrambled, so any seed
// works, 0 included.
std::uint64_t Rng::next()
{
    // splitmix64
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t case_seed(std::uint64_t run_seed, std::uint64_t index)
{
    // For index 0 the product is 0 and the generator starts at run_seed itself. The call to next()
    // scrambles the result, so that neighbouring cases do not start from similar states.
    Rng r(run_seed ^ (index * 0xD1B54A32D192ED03ull));
    return r.next();
}

namespace {

// ---- text mutations ---------------------------------------------------------

std::string mutate_text(std::string& text, Rng& rng)
{
    // The position may equal size, one past the last byte: a deletion or copy then covers 0 bytes
    // and a truncation keeps everything. It is drawn for every kind of change, even for the two
    // that draw a byte index of their own.
    const std::size_t size = text.size();
    const std::size_t at = rng.below(size + 1);
    switch (rng.below(6)) {
    case 0: {
        if (size == 0)
            return "flip in an empty file";
        const std::size_t i = rng.below(size);
        // The mask has a single bit set, so the byte always ends up different: '{' (0x7B) with bit
        // 1 flipped becomes 'y' (0x79).
        text[i] = static_cast<char>(text[i] ^ (1 << rng.below(8)));
        return "flipped a bit of byte " + std::to_string(i);
    }
    case 1: {
        // Bytes that matter to a JSON reader: control characters, bytes that are not valid UTF-8
        // alone, quotes and escapes, brackets, separators, comment marks and parts of numbers. The
        // list has no terminator, so sizeof counts just these entries.
        static const char bytes[] = { '\0', '\x01', '\xff', '\xc3', '"', '\\', '{', '}', '[', ']', ',', ':',
            '/', '*', '\n', '-', '9', 'e' };
        if (size == 0)
            return "set a byte of an empty file";
        const std::size_t i = rng.below(size);
        text[i] = bytes[rng.below(sizeof bytes)];
        return "set byte " + std::to_string(i);
    }
    case 2:
        text.resize(at);
        return "truncated at " + std::to_string(at);
    case 3: {
        // One to 64 bytes, cut off at the end of the text: with size 100 and position 90, a draw
        // of 30 deletes 10.
        const std::size_t n = std::min(size - at, 1 + rng.below(64));
        text.erase(at, n);
        return "deleted " + std::to_string(n) + " bytes at " + std::to_string(at);
    }
    case 4: {
        const std::size_t n = std::min(size - at, 1 + rng.below(64));
        // substr makes its copy before insert changes the text. The target is a fresh draw, so the
        // copy can land inside the very range it came from.
        text.insert(rng.below(size + 1), text.substr(at, n));
        return "duplicated " + std::to_string(n) + " bytes from " + std::to_string(at);
    }
    default: {
        // A whole line again: often a key twice in one object.
        const std::size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
        // One past the newline found, or 0 on the first line. For "a\nb\n" and position 3, the
        // search from 2 finds the newline at 1, the line starts at 2, and "b\n" goes in a second
        // time. A last line without a newline is repeated on the same line.
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        const std::size_t end = text.find('\n', from);
        const std::string line
            = text.substr(from, end == std::string::npos ? std::string::npos : end - from + 1);
        text.insert(from, line);
        return "duplicated the line at " + std::to_string(from);
    }
    }
}

// ---- tree mutations -----------------------------------------------------------

void collect(Node& n, std::vector<Node*>& out)
{
    // Lists n and everything below it, parents before children. The pointers lead into the tree
    // itself, so writing through one can leave those beneath it dangling; a mutation therefore
    // writes to the tree once and returns.
    out.push_back(&n);
    for (std::size_t i = 0; Node* c = n.item_at(i); ++i)
        collect(*c, out);
    for (std::size_t i = 0; Node* c = n.member_at(i); ++i)
        collect(*c, out);
}

template <class Pred> Node* pick(std::vector<Node*>& nodes, Rng& rng, Pred pred)
{
    // Gathers the fitting nodes first, so that each has the same chance. With none it returns null
    // and draws nothing from rng.
    std::vector<Node*> fit;
    for (Node* n : nodes)
        if (pred(*n))
            fit.push_back(n);
    return fit.empty() ? nullptr : fit[rng.below(fit.size())];
}

// The object without member `skip`, or with `key` renamed to `to`.
Node rebuilt(const Node& object, std::size_t skip, const std::string* rename_to = nullptr)
{
    // The members go one by one, in their old order, into a fresh object. The source stays
    // untouched, which lets callers assign the result back over it.
    Node out = Node::object();
    for (std::size_t i = 0; i < object.members().size(); ++i) {
        const auto& [key, value] = object.members()[i];
        if (i == skip && !rename_to)
            continue;
        out.set(i == skip ? *rename_to : key, value);
    }
    return out;
}

// Knows nothing of the value it replaces, so by chance the new one can have the right kind and the
// set can still validate.
Node wrong_kind(Rng& rng)
{
    switch (rng.below(7)) {
    case 0:
        return Node();
    case 1:
        return Node(true);
    case 2:
        return Node(0);
    case 3:
        return Node("");
    case 4:
        return Node::array();
    case 5:
        return Node::object();
    default:
        return Node("text");
    }
}

// Values at or past the edges of the number types: one outside each end of 32-bit integers, both
// ends of 64-bit ones, a whole number too large for 64 bits (1e20), and magnitudes a float cannot
// hold (-1e39, 1e308). The small ones suit fields that reject negatives, fractions or zero.
Node extreme_number(Rng& rng)
{
    switch (rng.below(10)) {
    case 0:
        return Node(std::int64_t { -2147483649 });
    case 1:
        return Node(std::int64_t { 2147483648 });
    case 2:
        return Node(std::int64_t { 9223372036854775807 });
    case 3:
        // Written as a subtraction because 9223372036854775808 without its sign does not fit a
        // signed 64-bit literal.
        return Node(std::int64_t { -9223372036854775807 - 1 });
    case 4:
        return Node(1e308);
    case 5:
        return Node(-1e39);
    case 6:
        return Node(1e20);
    case 7:
        return Node(-1);
    case 8:
        return Node(0.5);
    default:
        return Node(0);
    }
}

// Gives a plain string 60 times in 100, else an object with a "template" key, so both ways of
// referring to something are tried. One in five of those objects also carries an unknown key.
Node bad_reference(Rng& rng)
{
    static const char* refs[] = { "Nope/Missing", "", "/", "Canvas/", "../build.json", "/etc/hostname",
        "templates/missing.json", "scenes/driving_academy.json", "build.json" };
    const char* r = refs[rng.below(std::size(refs))];
    if (rng.chance(40)) {
        Node t = Node::object();
        t.set("template", r);
        if (rng.chance(20))
            t.set("zz_unknown_field", 1);
        return t;
    }
    return Node(r);
}

// Parameters and overrides: declarations, uses and bindings.
std::string mutate_template_use(Node& root, std::vector<Node*>& nodes, Rng& rng)
{
    // Each case looks for a node that fits and returns once it has changed it. When the file has
    // none, the case breaks out to the last return and the tree stays as it was.
    switch (rng.below(6)) {
    case 0:
        if (Node* params
            = pick(nodes, rng, [](const Node& n) { return n.find("params") && n.is_object(); })) {
            // A copy, so the edited declarations have to be set back on the node. Dropping one
            // leaves its uses in the template without a declaration.
            Node p = *params->find("params");
            if (p.is_object() && !p.members().empty() && rng.chance(50)) {
                const std::size_t i = rng.below(p.members().size());
                params->set("params", rebuilt(p, i));
                return "removed a parameter";
            }
            p.set(rng.chance(50) ? "zz" : "level", rng.chance(50) ? wrong_kind(rng) : Node("colour"));
            params->set("params", p);
            return "added or retyped a parameter";
        }
        break;
    case 1:
        if (Node* use = pick(nodes, rng, [](const Node& n) { return n.find("param") != nullptr; })) {
            use->set("param", rng.chance(50) ? Node("zz") : wrong_kind(rng));
            return "renamed a parameter use";
        }
        break;
    case 2:
        // Only single values qualify; replacing a list or an object would throw away everything
        // below it.
        if (Node* value = pick(nodes, rng, [](const Node& n) { return !n.is_object() && !n.is_array(); })) {
            Node use = Node::object();
            use.set("param", rng.chance(50) ? "color" : "zz");
            *value = use;
            return "put a parameter use in a value";
        }
        break;
    case 3:
        if (Node* inst
            = pick(nodes, rng, [](const Node& n) { return n.find("template") && n.is_object(); })) {
            Node params = Node::object();
            params.set(
                rng.chance(50) ? "color" : "zz", rng.chance(50) ? wrong_kind(rng) : bad_reference(rng));
            inst->set("params", params);
            return "gave a copy parameters";
        }
        break;
    case 4:
        if (Node* inst
            = pick(nodes, rng, [](const Node& n) { return n.find("template") && n.is_object(); })) {
            Node o = Node::object();
            // Three in ten overrides get no "object" and two in ten no "value", so incomplete ones
            // are tried as well.
            if (rng.chance(70))
                o.set("object", rng.chance(50) ? Node("Body") : bad_reference(rng));
            o.set("component", rng.chance(50) ? "MeshRenderer" : "UiRect");
            o.set("field", rng.chance(50) ? "color" : "anchoredPosition");
            if (rng.chance(80))
                o.set("value", rng.chance(50) ? wrong_kind(rng) : extreme_number(rng));
            Node list = Node::array();
            list.push(o);
            inst->set("overrides", rng.chance(90) ? list : wrong_kind(rng));
            return "gave a copy an override";
        }
        break;
    default:
        if (Node* inst
            = pick(nodes, rng, [](const Node& n) { return n.find("template") && n.is_object(); })) {
            inst->set("template", bad_reference(rng));
            return "pointed a copy at another file";
        }
        break;
    }
    (void)root;
    return "no template use to change";
}

// The first seven kinds work on any JSON, the eighth goes on to template parameters and overrides.
// The root is always in the list of nodes, so kinds that index it directly have at least one to
// take.
std::string mutate_tree(Node& root, Rng& rng)
{
    std::vector<Node*> nodes;
    collect(root, nodes);
    switch (rng.below(8)) {
    case 0:
        if (Node* o = pick(nodes, rng, [](const Node& n) { return !n.members().empty(); })) {
            const std::size_t i = rng.below(o->members().size());
            // Copied before the object is replaced, because the report needs the key after the old
            // members are gone.
            const std::string key = o->members()[i].first;
            *o = rebuilt(*o, i);
            return "deleted key '" + key + "'";
        }
        break;
    case 1:
        if (Node* o = pick(nodes, rng, [](const Node& n) { return !n.members().empty(); })) {
            const std::size_t i = rng.below(o->members().size());
            std::string key = o->members()[i].first;
            // "name" becomes "Name" here or "namex" below; an empty key has no first letter and
            // takes the second way. The cast is needed because toupper is undefined for negative
            // char values.
            if (rng.chance(50) && !key.empty())
                key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
            else
                key += "x";
            *o = rebuilt(*o, i, &key);
            return "renamed a key to '" + key + "'";
        }
        break;
    case 2:
        if (Node* v = nodes[rng.below(nodes.size())]) {
            *v = wrong_kind(rng);
            return "gave a value the wrong kind";
        }
        break;
    case 3:
        if (Node* v = pick(nodes, rng, [](const Node& n) { return n.is_number(); })) {
            *v = extreme_number(rng);
            return "made a number extreme";
        }
        break;
    case 4:
        if (Node* v = pick(nodes, rng, [](const Node& n) { return n.is_string(); })) {
            *v = bad_reference(rng);
            return "made a text a bad reference";
        }
        break;
    case 5:
        if (Node* a = pick(nodes, rng, [](const Node& n) { return !n.items().empty(); })) {
            Node copy = Node::array();
            // Three steps in turn: each entry may be doubled, the whole list may be reversed, then
            // each entry may be dropped. [a, b] can end as [b, a, a], or as an empty list.
            for (const Node& i : a->items()) {
                copy.push(i);
                if (rng.chance(30))
                    copy.push(i);
            }
            std::vector<Node> items(copy.items());
            if (rng.chance(50))
                std::reverse(items.begin(), items.end());
            Node out = Node::array();
            for (auto& i : items)
                if (!rng.chance(20))
                    out.push(std::move(i));
            *a = out;
            return "reordered, repeated and dropped list entries";
        }
        break;
    case 6: {
        Node* v = nodes[rng.below(nodes.size())];
        // The wrapping is done on a copy, which moves one list further in on each turn; the tree
        // gets the finished result in one assignment.
        Node deep = *v;
        for (int i = 0; i < 300; ++i) {
            Node wrap = Node::array();
            wrap.push(std::move(deep));
            deep = std::move(wrap);
        }
        *v = std::move(deep);
        return "nested a value 300 lists deep";
    }
    default:
        return mutate_template_use(root, nodes, rng);
    }
    return "nothing to change";
}

} // namespace

std::vector<Mutation> mutate(FileSet& files, Rng& rng)
{
    std::vector<Mutation> done;
    // Three sets in ten draw again from 1 to 3, so about 80 in 100 get one mutation, 10 get two
    // and 10 get three.
    const std::size_t count = 1 + (rng.chance(30) ? rng.below(3) : 0);
    for (std::size_t m = 0; m < count && !files.empty(); ++m) {
        auto it = std::next(files.begin(), static_cast<std::ptrdiff_t>(rng.below(files.size())));
        std::string& text = it->second;
        std::string what;
        // Parsed anew for each mutation, since an earlier one may have hit the same file. Text
        // that no longer parses can only be changed as text.
        auto doc = engine::content::parse(text, it->first);
        if (doc && rng.chance(65)) {
            what = mutate_tree(*doc, rng);
            text = engine::content::write_pretty(*doc);
        } else {
            what = mutate_text(text, rng);
        }
        done.push_back(Mutation { it->first, std::move(what) });
    }
    return done;
}

bool names_file_and_line(const std::string& error)
{
    // For "a.json:3: x" the first colon is at 6, the five characters before it are ".json", and
    // the digit at 7 is followed by a colon, so it passes. The test against 5 keeps colon - 5 from
    // wrapping below zero.
    const std::size_t colon = error.find(':');
    if (colon == std::string::npos || colon < 5 || error.compare(colon - 5, 5, ".json") != 0)
        return false;
    std::size_t i = colon + 1;
    const std::size_t digits = i;
    while (i < error.size() && std::isdigit(static_cast<unsigned char>(error[i])))
        ++i;
    // Needs at least one digit, a colon right after the digits and no leading 0, so a line number
    // of 0 does not count as naming a line.
    return i > digits && i < error.size() && error[i] == ':' && error.compare(digits, 1, "0") != 0;
}

CaseResult check(const FileSet& files, const fs::path& dir, FileSet& on_disk)
{
    // on_disk carries over between calls, so a file changed by the last case differs from its text
    // in this one and is written back. Nothing is deleted here: that works because mutate changes
    // texts but never adds or removes a file.
    for (const auto& [name, text] : files) {
        auto it = on_disk.find(name);
        if (it != on_disk.end() && it->second == text)
            continue;
        fs::create_directories((dir / name).parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the loader opens it.
        std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << text;
        on_disk[name] = text;
    }
    CaseResult result;
    std::vector<std::string> errors;
    auto lib = engine::content::ContentLibrary::open(dir);
    // When the library does not open there is nothing to validate, and its single error stands for
    // the whole set.
    if (!lib)
        errors.push_back(lib.error().message);
    else
        errors = lib->validate_all();
    result.accepted = errors.empty();
    for (const auto& e : errors) {
        // An error may span several lines, and each line has to name its own file and line.
        std::istringstream lines(e);
        for (std::string line; std::getline(lines, line);)
            if (!names_file_and_line(line))
                result.unnamed.push_back(line);
    }
    return result;
}

} // namespace content_fuzz
