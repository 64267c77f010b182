#include "Views/Markdown/MarkdownMathText.h"

#include <cctype>
#include <map>

namespace {

const std::map<std::string_view, std::string_view>& symbols()
{
    static const std::map<std::string_view, std::string_view> table{
        {"alpha", "α"},
        {"beta", "β"},
        {"gamma", "γ"},
        {"delta", "δ"},
        {"epsilon", "ϵ"},
        {"varepsilon", "ε"},
        {"zeta", "ζ"},
        {"eta", "η"},
        {"theta", "θ"},
        {"vartheta", "ϑ"},
        {"iota", "ι"},
        {"kappa", "κ"},
        {"lambda", "λ"},
        {"mu", "μ"},
        {"nu", "ν"},
        {"xi", "ξ"},
        {"pi", "π"},
        {"varpi", "ϖ"},
        {"rho", "ρ"},
        {"varrho", "ϱ"},
        {"sigma", "σ"},
        {"varsigma", "ς"},
        {"tau", "τ"},
        {"upsilon", "υ"},
        {"phi", "ϕ"},
        {"varphi", "φ"},
        {"chi", "χ"},
        {"psi", "ψ"},
        {"omega", "ω"},
        {"Gamma", "Γ"},
        {"Delta", "Δ"},
        {"Theta", "Θ"},
        {"Lambda", "Λ"},
        {"Xi", "Ξ"},
        {"Pi", "Π"},
        {"Sigma", "Σ"},
        {"Upsilon", "Υ"},
        {"Phi", "Φ"},
        {"Psi", "Ψ"},
        {"Omega", "Ω"},
        {"times", "×"},
        {"cdot", "⋅"},
        {"div", "÷"},
        {"pm", "±"},
        {"mp", "∓"},
        {"ast", "∗"},
        {"star", "⋆"},
        {"circ", "∘"},
        {"bullet", "∙"},
        {"oplus", "⊕"},
        {"otimes", "⊗"},
        {"leq", "≤"},
        {"le", "≤"},
        {"geq", "≥"},
        {"ge", "≥"},
        {"neq", "≠"},
        {"ne", "≠"},
        {"approx", "≈"},
        {"equiv", "≡"},
        {"sim", "∼"},
        {"simeq", "≃"},
        {"cong", "≅"},
        {"propto", "∝"},
        {"ll", "≪"},
        {"gg", "≫"},
        {"in", "∈"},
        {"notin", "∉"},
        {"ni", "∋"},
        {"subset", "⊂"},
        {"supset", "⊃"},
        {"subseteq", "⊆"},
        {"supseteq", "⊇"},
        {"cup", "∪"},
        {"cap", "∩"},
        {"setminus", "∖"},
        {"emptyset", "∅"},
        {"varnothing", "∅"},
        {"forall", "∀"},
        {"exists", "∃"},
        {"nexists", "∄"},
        {"neg", "¬"},
        {"lnot", "¬"},
        {"wedge", "∧"},
        {"land", "∧"},
        {"vee", "∨"},
        {"lor", "∨"},
        {"top", "⊤"},
        {"bot", "⊥"},
        {"perp", "⊥"},
        {"parallel", "∥"},
        {"mid", "∣"},
        {"angle", "∠"},
        {"triangle", "△"},
        {"infty", "∞"},
        {"partial", "∂"},
        {"nabla", "∇"},
        {"hbar", "ℏ"},
        {"ell", "ℓ"},
        {"Re", "ℜ"},
        {"Im", "ℑ"},
        {"aleph", "ℵ"},
        {"degree", "°"},
        {"prime", "′"},
        {"sum", "∑"},
        {"prod", "∏"},
        {"coprod", "∐"},
        {"int", "∫"},
        {"iint", "∬"},
        {"iiint", "∭"},
        {"oint", "∮"},
        {"bigcup", "⋃"},
        {"bigcap", "⋂"},
        {"to", "→"},
        {"rightarrow", "→"},
        {"leftarrow", "←"},
        {"gets", "←"},
        {"leftrightarrow", "↔"},
        {"Rightarrow", "⇒"},
        {"Leftarrow", "⇐"},
        {"Leftrightarrow", "⇔"},
        {"implies", "⟹"},
        {"iff", "⟺"},
        {"mapsto", "↦"},
        {"uparrow", "↑"},
        {"downarrow", "↓"},
        {"longrightarrow", "⟶"},
        {"ldots", "…"},
        {"dots", "…"},
        {"cdots", "⋯"},
        {"vdots", "⋮"},
        {"ddots", "⋱"},
        {"langle", "⟨"},
        {"rangle", "⟩"},
        {"lfloor", "⌊"},
        {"rfloor", "⌋"},
        {"lceil", "⌈"},
        {"rceil", "⌉"},
        {"quad", "\u2003"},
        {"qquad", "\u2003\u2003"},
        {"sqrt", "√"},
        {"sin", "sin"},
        {"cos", "cos"},
        {"tan", "tan"},
        {"log", "log"},
        {"ln", "ln"},
        {"exp", "exp"},
        {"lim", "lim"},
        {"max", "max"},
        {"min", "min"},
        {"det", "det"},
        {"mod", "mod"},
    };
    return table;
}

const std::map<char, std::string_view>& superscripts()
{
    static const std::map<char, std::string_view> table{
        {'0', "⁰"}, {'1', "¹"}, {'2', "²"}, {'3', "³"}, {'4', "⁴"}, {'5', "⁵"}, {'6', "⁶"}, {'7', "⁷"}, {'8', "⁸"},
        {'9', "⁹"}, {'+', "⁺"}, {'-', "⁻"}, {'=', "⁼"}, {'(', "⁽"}, {')', "⁾"}, {'a', "ᵃ"}, {'b', "ᵇ"}, {'c', "ᶜ"},
        {'d', "ᵈ"}, {'e', "ᵉ"}, {'f', "ᶠ"}, {'g', "ᵍ"}, {'h', "ʰ"}, {'i', "ⁱ"}, {'j', "ʲ"}, {'k', "ᵏ"}, {'l', "ˡ"},
        {'m', "ᵐ"}, {'n', "ⁿ"}, {'o', "ᵒ"}, {'p', "ᵖ"}, {'r', "ʳ"}, {'s', "ˢ"}, {'t', "ᵗ"}, {'u', "ᵘ"}, {'v', "ᵛ"},
        {'w', "ʷ"}, {'x', "ˣ"}, {'y', "ʸ"}, {'z', "ᶻ"}, {'T', "ᵀ"}, {' ', ""},
    };
    return table;
}

const std::map<char, std::string_view>& subscripts()
{
    static const std::map<char, std::string_view> table{
        {'0', "₀"}, {'1', "₁"}, {'2', "₂"}, {'3', "₃"}, {'4', "₄"}, {'5', "₅"}, {'6', "₆"}, {'7', "₇"}, {'8', "₈"},
        {'9', "₉"}, {'+', "₊"}, {'-', "₋"}, {'=', "₌"}, {'(', "₍"}, {')', "₎"}, {'a', "ₐ"}, {'e', "ₑ"}, {'h', "ₕ"},
        {'i', "ᵢ"}, {'j', "ⱼ"}, {'k', "ₖ"}, {'l', "ₗ"}, {'m', "ₘ"}, {'n', "ₙ"}, {'o', "ₒ"}, {'p', "ₚ"}, {'r', "ᵣ"},
        {'s', "ₛ"}, {'t', "ₜ"}, {'u', "ᵤ"}, {'v', "ᵥ"}, {'x', "ₓ"}, {' ', ""},
    };
    return table;
}

const std::map<char, std::string_view>& doubleStruck()
{
    static const std::map<char, std::string_view> table{
        {'C', "ℂ"}, {'H', "ℍ"}, {'N', "ℕ"}, {'P', "ℙ"}, {'Q', "ℚ"}, {'R', "ℝ"}, {'Z', "ℤ"},
    };
    return table;
}

// Groups, scripts and command arguments nest at most this deep; real formulas stay far below.
constexpr int maximumNesting = 100;

struct NestedTooDeeply {};

class Converter {
public:
    explicit Converter(std::string_view text) : text_(text) {}

    // Everything up to the end or an unmatched closing brace.
    std::string sequence()
    {
        std::string out;
        while (index_ < text_.size() && text_[index_] != '}') {
            out += atom();
        }
        return out;
    }

    std::string all()
    {
        std::string out = sequence();
        while (index_ < text_.size()) { // a stray closing brace shows as written
            out += text_[index_++];
            out += sequence();
        }
        return out;
    }

private:
    // Every nesting passes through here: groups, script and command arguments.
    std::string atom()
    {
        if (depth_ >= maximumNesting) {
            throw NestedTooDeeply{};
        }
        ++depth_;
        std::string out = flatAtom();
        --depth_;
        return out;
    }

    std::string flatAtom()
    {
        const char c = text_[index_];
        if (c == '{') {
            ++index_;
            std::string group = sequence();
            if (index_ < text_.size()) {
                ++index_; // the closing brace
            }
            return group;
        }
        if (c == '^' || c == '_') {
            ++index_;
            return script(argument(), c == '^' ? superscripts() : subscripts(), c);
        }
        if (c == '\\') {
            return command();
        }
        ++index_;
        return std::string(1, c);
    }

    // The argument of a script or command: a group, a command or one character (skipping spaces).
    std::string argument()
    {
        while (index_ < text_.size() && text_[index_] == ' ') {
            ++index_;
        }
        if (index_ >= text_.size() || text_[index_] == '}') {
            return {};
        }
        if (text_[index_] != '{' && text_[index_] != '\\') {
            // One whole UTF-8 character.
            std::size_t end = index_ + 1;
            while (end < text_.size() && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) {
                ++end;
            }
            std::string character(text_.substr(index_, end - index_));
            index_ = end;
            return character;
        }
        return atom();
    }

    static std::string script(const std::string& argument, const std::map<char, std::string_view>& table, char mark)
    {
        if (argument.empty()) {
            return std::string(1, mark);
        }
        std::string out;
        for (const char c : argument) {
            const auto found = table.find(c);
            if (found == table.end()) {
                return argument.size() == 1 ? std::string(1, mark) + argument
                                            : std::string(1, mark) + "(" + argument + ")";
            }
            out += found->second;
        }
        return out;
    }

    static bool isSimple(const std::string& text)
    {
        for (const char c : text) {
            if (c == ' ' || c == '+' || c == '-' || c == '/' || c == '=') {
                return false;
            }
        }
        return true;
    }

    static std::string wrapped(const std::string& text) { return isSimple(text) ? text : "(" + text + ")"; }

    std::string command()
    {
        const std::size_t start = index_;
        ++index_;
        if (index_ >= text_.size()) {
            return "\\";
        }
        if (!std::isalpha(static_cast<unsigned char>(text_[index_]))) {
            const char c = text_[index_++];
            switch (c) {
            case ',': return "\u2009";
            case ':':
            case ';':
            case ' ': return " ";
            case '!': return "";
            case '\\': return " ";
            default: return std::string(1, c); // \{ \} \$ \% \_ \#
            }
        }
        while (index_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[index_]))) {
            ++index_;
        }
        const std::string_view name = text_.substr(start + 1, index_ - start - 1);
        if (name == "frac" || name == "dfrac" || name == "tfrac") {
            const std::string numerator = argument();
            const std::string denominator = argument();
            return wrapped(numerator) + "/" + wrapped(denominator);
        }
        if (name == "sqrt") {
            std::string degree;
            if (index_ < text_.size() && text_[index_] == '[') {
                const std::size_t close = text_.find(']', index_);
                if (close != std::string_view::npos) {
                    degree = std::string(text_.substr(index_ + 1, close - index_ - 1));
                    index_ = close + 1;
                }
            }
            const std::string radicand = argument();
            const std::string root = degree == "3"    ? "∛"
                                     : degree == "4"  ? "∜"
                                     : degree.empty() ? "√"
                                                      : script(degree, superscripts(), '^') + "√";
            return root + wrapped(radicand);
        }
        if (name == "text" || name == "mathrm" || name == "mathit" || name == "mathbf" || name == "mathsf"
            || name == "mathtt" || name == "operatorname" || name == "boldsymbol" || name == "textbf"
            || name == "textit" || name == "mathcal" || name == "displaystyle") {
            return name == "displaystyle" ? std::string() : argument();
        }
        if (name == "mathbb") {
            std::string out;
            for (const char c : argument()) {
                const auto found = doubleStruck().find(c);
                out += found != doubleStruck().end() ? std::string(found->second) : std::string(1, c);
            }
            return out;
        }
        if (name == "left" || name == "right" || name == "big" || name == "Big" || name == "bigl" || name == "bigr") {
            if (index_ < text_.size() && text_[index_] == '.') {
                ++index_;
            }
            return {};
        }
        const auto found = symbols().find(name);
        if (found != symbols().end()) {
            return std::string(found->second);
        }
        std::string written(text_.substr(start, index_ - start));
        while (index_ < text_.size() && text_[index_] == '{') {
            written += "{" + atom() + "}";
        }
        return written;
    }

    std::string_view text_;
    std::size_t index_ = 0;
    int depth_ = 0;
};

} // namespace

std::string MarkdownMathText::unicode(std::string_view latex)
{
    try {
        return Converter(latex).all();
    } catch (const NestedTooDeeply&) {
        return std::string(latex);
    }
}
