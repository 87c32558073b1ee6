#!/usr/bin/env python3
"""Generates the AppLocalizations accessors from the per-language text files.

Each text file (app_<lang>.json) is one JSON object: "@@locale" names the language, every other
key is a text. A text is either a string or, for a text that varies with a count, an object of
plural wordings ("zero", "one", "two", "few", "many", "other"; "other" required) whose wordings
may use the placeholder {count}. Placeholders of a plain text are listed in the template file's
"@<key>" entry ({"description": ..., "placeholders": ["name", ...]}); every language must use
exactly those. Only the template file carries "@<key>" entries.

Usage: generate_localizations.py --template en --out-dir DIR app_he.json app_en.json app_ar.json
Writes DIR/core/l10n/app_localizations.h and .cpp, each only when its content changed.
"""

import argparse
import json
import keyword
import os
import re
import sys

PLURAL_FORMS = ("zero", "one", "two", "few", "many", "other")
KEY_PATTERN = re.compile(r"^[a-z][A-Za-z0-9]*$")
PLACEHOLDER_PATTERN = re.compile(r"\{([A-Za-z][A-Za-z0-9]*)\}")
RESERVED_KEYS = {"localeName", "of", "maybeOf", "texts"}
CPP_KEYWORDS = {
    "alignas", "alignof", "and", "asm", "auto", "bool", "break", "case", "catch", "char", "class",
    "const", "constexpr", "continue", "default", "delete", "do", "double", "else", "enum",
    "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline",
    "int", "long", "mutable", "namespace", "new", "not", "operator", "or", "private",
    "protected", "public", "register", "return", "short", "signed", "sizeof", "static",
    "struct", "switch", "template", "this", "throw", "true", "try", "typedef", "typename",
    "union", "unsigned", "using", "virtual", "void", "volatile", "while", "xor",
}


class TextFileError(Exception):
    pass


def reject_duplicates(pairs):
    seen = {}
    for key, value in pairs:
        if key in seen:
            raise TextFileError(f"duplicate key \"{key}\"")
        seen[key] = value
    return seen


def load(path):
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f, object_pairs_hook=reject_duplicates)
    except (OSError, json.JSONDecodeError, TextFileError) as e:
        raise TextFileError(f"{path}: {e}") from e
    if not isinstance(data, dict):
        raise TextFileError(f"{path}: the file must hold one JSON object")
    return data


def placeholders_of(text):
    return PLACEHOLDER_PATTERN.findall(text)


def check_braces(path, key, text):
    stripped = PLACEHOLDER_PATTERN.sub("", text)
    if "{" in stripped or "}" in stripped:
        raise TextFileError(f"{path}: \"{key}\" has a brace that is no placeholder: {text!r}")


class Language:
    def __init__(self, path, data):
        self.path = path
        self.code = data.get("@@locale")
        if not isinstance(self.code, str) or not re.fullmatch(r"[a-z]{2,3}", self.code):
            raise TextFileError(f"{path}: \"@@locale\" must name a language code")
        self.texts = {k: v for k, v in data.items() if not k.startswith("@")}
        self.meta = {k[1:]: v for k, v in data.items() if k.startswith("@") and k != "@@locale"}

    @property
    def class_name(self):
        return "AppLocalizations" + self.code.capitalize()


def validate(languages, template):
    keys = list(template.texts.keys())
    for key in keys:
        if not KEY_PATTERN.match(key) or key in CPP_KEYWORDS or keyword.iskeyword(key) \
                or key in RESERVED_KEYS:
            raise TextFileError(f"{template.path}: \"{key}\" cannot name an accessor")
    for lang in languages:
        if lang is not template and lang.meta:
            raise TextFileError(f"{lang.path}: \"@\" entries belong in the template file only")
        missing = [k for k in keys if k not in lang.texts]
        extra = [k for k in lang.texts if k not in template.texts]
        if missing:
            raise TextFileError(f"{lang.path}: missing texts: {', '.join(missing)}")
        if extra:
            raise TextFileError(f"{lang.path}: texts unknown to the template: {', '.join(extra)}")
    for key, meta in template.meta.items():
        if key not in template.texts:
            raise TextFileError(f"{template.path}: \"@{key}\" describes no text")
        if not isinstance(meta, dict):
            raise TextFileError(f"{template.path}: \"@{key}\" must be an object")

    messages = []
    for key in keys:
        meta = template.meta.get(key, {})
        plural = isinstance(template.texts[key], dict)
        params = meta.get("placeholders", [])
        if not isinstance(params, list) or not all(isinstance(p, str) for p in params) \
                or len(set(params)) != len(params):
            raise TextFileError(f"{template.path}: \"@{key}\".placeholders must list distinct names")
        if plural and params:
            raise TextFileError(f"{template.path}: \"{key}\" is a count text; its only placeholder is {{count}}")
        for lang in languages:
            value = lang.texts[key]
            if plural:
                if not isinstance(value, dict):
                    raise TextFileError(f"{lang.path}: \"{key}\" must be an object of plural wordings")
                for form, text in value.items():
                    if form not in PLURAL_FORMS:
                        raise TextFileError(f"{lang.path}: \"{key}\" has an unknown plural form \"{form}\"")
                    if not isinstance(text, str):
                        raise TextFileError(f"{lang.path}: \"{key}\".{form} must be a string")
                    check_braces(lang.path, key, text)
                    bad = [p for p in placeholders_of(text) if p != "count"]
                    if bad:
                        raise TextFileError(f"{lang.path}: \"{key}\".{form} uses {{{bad[0]}}}; only {{count}} is allowed")
                if "other" not in value:
                    raise TextFileError(f"{lang.path}: \"{key}\" needs an \"other\" wording")
            else:
                if not isinstance(value, str):
                    raise TextFileError(f"{lang.path}: \"{key}\" must be a string")
                check_braces(lang.path, key, value)
                used = set(placeholders_of(value))
                if used != set(params):
                    raise TextFileError(
                        f"{lang.path}: \"{key}\" uses placeholders {sorted(used)}, "
                        f"the template declares {sorted(params)}")
        messages.append({"key": key, "plural": plural, "params": params,
                         "description": meta.get("description", "")})
    return messages


def cpp_string(text):
    """A char16_t literal; everything outside printable ASCII is escaped."""
    out = []
    for ch in text:
        cp = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif 0x20 <= cp < 0x7F:
            out.append(ch)
        elif cp <= 0xFFFF:
            out.append(f"\\u{cp:04X}")
        else:
            out.append(f"\\U{cp:08X}")
    return 'u"' + "".join(out) + '"'


def comment(text):
    return text.replace("*/", "* /")


def signature(message, qualified=False):
    name = ("AppLocalizations::" if qualified else "") + message["key"]
    if message["plural"]:
        return f"QString {name}(std::int64_t count) const"
    params = ", ".join(f"const QString &{p}" for p in message["params"])
    return f"QString {name}({params}) const"


def render_header(languages, messages, sources):
    lines = [
        f"// Generated by tools/generate_localizations.py from {', '.join(sources)}. Do not edit;",
        "// change the text files and rebuild.",
        "#pragma once",
        "",
        "#include <QLocale>",
        "#include <QString>",
        "#include <QStringList>",
        "",
        "#include <cstdint>",
        "#include <memory>",
        "",
        "class QWidget;",
        "",
        "namespace kivoru {",
        "",
        "// The interface texts of one language. Objects are immutable; the kinds below differ",
        "// only in their wordings.",
        "class AppLocalizations {",
        "public:",
        "    struct Texts;",
        "",
        "    virtual ~AppLocalizations() = default;",
        "    AppLocalizations(const AppLocalizations &) = delete;",
        "    AppLocalizations &operator=(const AppLocalizations &) = delete;",
        "",
        "    // The canonical locale name of the language (\"he\", \"en\", \"ar\").",
        "    QString localeName() const;",
        "",
        "    // The localisation object of a widget's nearest localisation scope; a widget outside",
        "    // every scope is a programming error (throws std::logic_error). Defined with the",
        "    // widgets, in presentation/theme/localization_scope.cpp.",
        "    static const AppLocalizations &of(const QWidget *context);",
        "    // As of(), but null outside every scope.",
        "    static const AppLocalizations *maybeOf(const QWidget *context);",
        "",
    ]
    for m in messages:
        if m["description"]:
            lines.append(f"    // {comment(m['description'])}")
        lines.append(f"    {signature(m)};")
    lines += [
        "",
        "protected:",
        "    explicit AppLocalizations(const Texts &texts) : m_texts(texts) {}",
        "",
        "private:",
        "    const Texts &m_texts;",
        "};",
        "",
    ]
    for lang in languages:
        lines += [
            f"class {lang.class_name} final : public AppLocalizations {{",
            "public:",
            f"    {lang.class_name}();",
            "};",
            "",
        ]
    codes = ", ".join(f'QStringLiteral("{lang.code}")' for lang in sorted(languages, key=lambda l: l.code))
    lines += [
        "// The language codes that have texts, in alphabetical order.",
        "inline QStringList appLocalizationLanguages()",
        "{",
        f"    return {{{codes}}};",
        "}",
        "",
        "// A new object of the kind of the locale's language (deprecated codes normalised).",
        "// Throws std::invalid_argument, naming the locale, for a language without texts.",
        "std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale &locale);",
        "std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &languageCode);",
        "",
        "} // namespace kivoru",
        "",
    ]
    return "\n".join(lines)


def render_source(languages, messages, sources):
    lines = [
        f"// Generated by tools/generate_localizations.py from {', '.join(sources)}. Do not edit.",
        '#include "core/l10n/app_localizations.h"',
        "",
        '#include "core/l10n/language_code.h"',
        '#include "core/l10n/message_format.h"',
        '#include "core/l10n/plural_rules.h"',
        "",
        "#include <stdexcept>",
        "",
        "namespace kivoru {",
        "",
        "struct AppLocalizations::Texts {",
        "    const char16_t *localeName;",
    ]
    for m in messages:
        kind = "PluralWordings" if m["plural"] else "const char16_t *"
        sep = " " if m["plural"] else ""
        lines.append(f"    {kind}{sep}{m['key']};")
    lines += ["};", "", "namespace {", ""]
    for lang in languages:
        lines.append(f"const AppLocalizations::Texts {lang.code}Texts = {{")
        lines.append(f"    {cpp_string(lang.code)},")
        for m in messages:
            value = lang.texts[m["key"]]
            if m["plural"]:
                forms = ", ".join(cpp_string(value[f]) if f in value else "nullptr" for f in PLURAL_FORMS)
                lines.append(f"    {{{forms}}},")
            else:
                lines.append(f"    {cpp_string(value)},")
        lines += ["};", ""]
    lines += ["} // namespace", ""]
    for lang in languages:
        lines.append(f"{lang.class_name}::{lang.class_name}() : AppLocalizations({lang.code}Texts) {{}}")
    lines += [
        "",
        "QString AppLocalizations::localeName() const { return QString::fromUtf16(m_texts.localeName); }",
        "",
    ]
    for m in messages:
        lines.append(signature(m, qualified=True))
        lines.append("{")
        key = m["key"]
        if m["plural"]:
            lines.append(f"    return pluralMessage(m_texts.{key}, QStringView(m_texts.localeName), count);")
        elif m["params"]:
            args = ", ".join(f'{{u"{p}", {p}}}' for p in m["params"])
            lines.append(f"    return fillPlaceholders(QStringView(m_texts.{key}), {{{args}}});")
        else:
            lines.append(f"    return QString::fromUtf16(m_texts.{key});")
        lines += ["}", ""]
    lines += [
        "std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString &languageCode)",
        "{",
        "    const QString code = normalizeLanguageCode(languageCode);",
    ]
    for lang in languages:
        lines += [
            f'    if (code == u"{lang.code}")',
            f"        return std::make_unique<{lang.class_name}>();",
        ]
    lines += [
        "    throw std::invalid_argument(",
        '        (QStringLiteral("No interface texts for the locale ") + languageCode).toStdString());',
        "}",
        "",
        "std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale &locale)",
        "{",
        "    const QString code = languageCodeOf(locale);",
        "    if (!appLocalizationLanguages().contains(code))",
        "        throw std::invalid_argument(",
        '            (QStringLiteral("No interface texts for the locale ") + locale.name()).toStdString());',
        "    return lookupAppLocalizations(code);",
        "}",
        "",
        "} // namespace kivoru",
        "",
    ]
    return "\n".join(lines)


def write_if_changed(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--template", required=True, help="language code of the template file")
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    try:
        languages = [Language(path, load(path)) for path in args.files]
        codes = [lang.code for lang in languages]
        if len(set(codes)) != len(codes):
            raise TextFileError("two text files name the same language")
        template = next((lang for lang in languages if lang.code == args.template), None)
        if template is None:
            raise TextFileError(f"no text file for the template language {args.template}")
        messages = validate(languages, template)
    except TextFileError as e:
        print(f"generate_localizations: {e}", file=sys.stderr)
        return 1
    sources = [os.path.basename(p) for p in args.files]
    base = os.path.join(args.out_dir, "core", "l10n")
    write_if_changed(os.path.join(base, "app_localizations.h"), render_header(languages, messages, sources))
    write_if_changed(os.path.join(base, "app_localizations.cpp"), render_source(languages, messages, sources))
    return 0


if __name__ == "__main__":
    sys.exit(main())
