#!/usr/bin/env python3
"""Generate src/platform/LegacyTableData.cpp, the built-in tables of the legacy encodings without a converter.

Each table lists, in order of its byte codes, what every byte and byte pair decodes to (one code point or a
sequence), whether that mapping holds the other way too, and the mappings that hold from Unicode only.

Sources, read at generation time only:
- Perl's Encode module (Debian package perl): the script asks it for every byte, every pair after a byte that
  is not a character alone, and every code point back.
- data/mac-tables (a copy of the Mac OS tables given with the project's design notes): Celtic, Gaelic, Inuit,
  Devanagari, Gujarati, Gurmukhi, with the byte pairs that their README lists; Mac Roman checks the parser
  against ICU.
- ICU (libicuuc, through ctypes): JIS X0208 as the GL form of EUC-JP, KSC 5601 as the GL form of EUC-KR,
  CNS 11643 planes 1 to 3 as the GL forms of EUC-TW.

The script refuses to write when a count differs from the one below or a mapping does not round-trip
through its source.

Usage: gen_legacy_tables.py [--mac-tables DIR] [--out src/platform/LegacyTableData.cpp] [--check]
"""
import argparse
import ctypes
import os
import re
import subprocess
import sys

PERL_DUMP = r'''
use strict; use warnings; use Encode;
binmode STDOUT;
my $enc = find_encoding($ARGV[0]) or die "no encoding $ARGV[0]\n";
my (%single, @seqs);
sub show { join " ", map { sprintf "%04X", ord } split //, $_[0] }
for my $b (0..255) {
  my $u = eval { $enc->decode(chr($b), Encode::FB_CROAK) };
  next unless defined $u && length $u;
  printf "D\t%02X\t%s\n", $b, show($u);
  $single{$b} = 1;
  push @seqs, $u if length $u > 1;
}
for my $a (0..255) {
  next if $single{$a};
  for my $b (0..255) {
    my $u = eval { $enc->decode(chr($a) . chr($b), Encode::FB_CROAK) };
    next unless defined $u && length $u;
    printf "D\t%02X%02X\t%s\n", $a, $b, show($u);
    push @seqs, $u if length $u > 1;
  }
}
for my $c (0..0x10FFFF) {
  next if $c >= 0xD800 && $c < 0xE000;
  my $b = eval { $enc->encode(chr($c), Encode::FB_CROAK) };
  printf "E\t%04X\t%s\n", $c, uc unpack("H*", $b) if defined $b && length $b;
}
for my $s (@seqs) {
  my $b = eval { $enc->encode($s, Encode::FB_CROAK) };
  printf "S\t%s\t%s\n", show($s), defined $b ? uc unpack("H*", $b) : "-";
}
'''

# (base, name for the code, source kind, source name, expected counts)
# counts: (single bytes, pairs, sequences, decode-only, encode-only)
TABLES = [
    (0x1, "MacJapanese", "perl", "MacJapanese", (196, 7192, 56, 0, 0)),
    (0x2, "MacChineseTrad", "perl", "MacChineseTrad", (135, 13461, 24, 0, 0)),
    (0x4, "MacArabic", "perl", "MacArabic", (256, 0, 0, 26, 0)),
    (0x9, "MacDevanagari", "mac", "devanaga", (225, 10, 2, 0, 0)),
    (0xA, "MacGurmukhi", "mac", "gurmukhi", (210, 2, 3, 0, 0)),
    (0xB, "MacGujarati", "mac", "gujarati", (216, 5, 2, 0, 0)),
    (0x3, "MacKorean", "perl", "MacKorean", (134, 9361, 846, 0, 0)),
    (0x5, "MacHebrew", "perl", "MacHebrew", (256, 0, 3, 36, 0)),
    (0x15, "MacThai", "perl", "MacThai", (250, 0, 22, 0, 0)),
    (0x19, "MacChineseSimp", "perl", "MacChineseSimp", (135, 7480, 11, 0, 0)),
    (0x21, "MacSymbol", "perl", "MacSymbol", (223, 0, 3, 0, 0)),
    (0x22, "MacDingbats", "perl", "MacDingbats", (235, 0, 0, 0, 0)),
    (0x24, "MacCroatian", "perl", "MacCroatian", (256, 0, 0, 0, 0)),
    (0x25, "MacIcelandic", "perl", "MacIcelandic", (256, 0, 0, 0, 0)),
    (0x26, "MacRomanian", "perl", "MacRomanian", (256, 0, 0, 0, 0)),
    (0x27, "MacCeltic", "mac", "celtic", (256, 0, 0, 0, 0)),
    (0x28, "MacGaelic", "mac", "gaelic", (256, 0, 0, 0, 0)),
    (0xEC, "MacInuit", "mac", "inuit", (256, 0, 0, 0, 0)),
    (0x620, "JISX0201", "perl", "jis0201-raw", (223, 0, 0, 0, 0)),
    (0x621, "JISX0208_83", "icu-gl", "euc-jp-2007", (0, 6877, 0, 0, 0)),
    (0x622, "JISX0208_90", "icu-gl", "euc-jp-2007", (0, 6879, 0, 0, 0)),
    (0x640, "KSC5601_87", "icu-gl", "ibm-970_P110_P110-2006_U2", (0, 8224, 0, 0, 0)),
    (0x651, "CNSPlane1", "icu-gl", "euc-tw-2014", (0, 6301, 0, 1, 0)),
    (0x652, "CNSPlane2", "icu-gl", "euc-tw-2014", (0, 7650, 0, 0, 0)),
    (0x653, "CNSPlane3", "icu-gl", "euc-tw-2014", (0, 6386, 0, 0, 0)),
    (0xB01, "NextStep", "perl", "nextstep", (254, 0, 0, 0, 0)),
]

# JIS X 0208 in 1983 lacks the two kanji that 1990 added at 84-05 and 84-06.
JIS_1990_ONLY = {0x7425, 0x7426}
# Rows that ICU's EUC-JP fills with NEC and IBM characters, outside JIS X 0208.
JIS_VENDOR_ROWS = {0x2D, 0x79, 0x7A, 0x7B, 0x7C}
# Rows of KS C 5601 left to the user, which ICU's EUC-KR maps to private use.
KSC_USER_ROWS = {0x49, 0x7E}
# KS X 1001 added the euro and registered signs in 1998 and a postal mark in 2002: not in KS C 5601-1987.
KSC_AFTER_1987 = {0x2266, 0x2267, 0x2268}

PERL_MAC = {"MacJapanese", "MacChineseTrad", "MacKorean", "MacChineseSimp", "MacArabic", "MacHebrew", "MacThai",
            "MacSymbol", "MacDingbats", "MacCroatian", "MacIcelandic", "MacRomanian"}


class Table:
    def __init__(self):
        self.decode = {}      # code (byte, or lead << 8 | trail for a pair) -> tuple of code points
        self.decode_only = set()
        self.encode_only = {}  # code point -> code

    def counts(self):
        singles = sum(1 for c in self.decode if c < 0x100)
        pairs = len(self.decode) - singles
        seqs = sum(1 for v in self.decode.values() if len(v) > 1)
        return (singles, pairs, seqs, len(self.decode_only), len(self.encode_only))


def code_bytes(code, pair):
    return bytes([code >> 8, code & 0xFF]) if pair else bytes([code])


def is_pair(code):
    return code >= 0x100


# ---- Perl ----

def from_perl(name, problems):
    run = subprocess.run(["perl", "-e", PERL_DUMP, name], capture_output=True, check=True)
    t = Table()
    encoded = {}
    seq_encoded = {}
    for line in run.stdout.decode("ascii").splitlines():
        kind, a, b = line.split("\t")
        if kind == "D":
            t.decode[int(a, 16)] = tuple(int(x, 16) for x in b.split())
        elif kind == "E":
            encoded[int(a, 16)] = int(b, 16)
        else:
            seq_encoded[tuple(int(x, 16) for x in a.split())] = None if b == "-" else int(b, 16)

    # What Perl encodes each decoded character back to decides the direction of every mapping. Perl's
    # encoder takes no sequences; a sequence holds both ways when no other code decodes to it.
    sequences = {}
    for code, cps in t.decode.items():
        if len(cps) > 1:
            sequences.setdefault(cps, []).append(code)
    for cps, codes in sequences.items():
        if len(codes) > 1:
            problems.append(f"{name}: {cps} decoded from several codes {codes}")
        if seq_encoded.get(cps) not in (None, codes[0]):
            problems.append(f"{name}: {cps} encodes to {seq_encoded[cps]:X}")
    for code, cps in sorted(t.decode.items()):
        if len(cps) > 1:
            continue
        back = encoded.get(cps[0])
        if back is None:
            problems.append(f"{name}: {code:X} -> {cps} does not encode back")
        elif back != code:
            if t.decode.get(back) != cps:
                problems.append(f"{name}: {code:X} -> {cps} encodes to {back:X}, which decodes otherwise")
            t.decode_only.add(code)
    for cp, code in encoded.items():
        if t.decode.get(code) != (cp,):
            t.encode_only[cp] = code
            if code not in t.decode:
                problems.append(f"{name}: U+{cp:04X} encodes to {code:X}, which does not decode")

    # A byte that reads as U+FFFD is one that the set leaves undefined (NeXTSTEP's FF): it must count as
    # replaced, and a U+FFFD of the text must not silently become it.
    for code in [c for c, cps in t.decode.items() if cps == (0xFFFD,)]:
        del t.decode[code]
        t.decode_only.discard(code)
        t.encode_only = {cp: c for cp, c in t.encode_only.items() if c != code}
    if name in PERL_MAC:
        # Every Mac OS encoding has DEL at 0x7F (the Apple headers say so); Perl's tables leave it out.
        if 0x7F in t.decode or 0x7F in encoded:
            problems.append(f"{name}: 7F is mapped, the DEL rule is not needed")
        t.decode[0x7F] = (0x7F,)
    if name in ("MacArabic", "MacHebrew"):
        # The ASCII-range punctuation of these sets is the left-to-right twin of the right-to-left one in
        # the upper half, which Perl's table holds alone and encodes to; read the twins as the same characters.
        for b in range(0x20, 0x7F):
            if b not in t.decode:
                twin = encoded.get(b)
                if twin is None or t.decode.get(twin) != (b,):
                    problems.append(f"{name}: {b:02X} has no right-to-left twin")
                t.decode[b] = (b,)
                t.decode_only.add(b)
    return t


# ---- the Mac OS tables ----

def from_mac(folder, name, problems):
    t = Table()
    path = os.path.join(folder, name + ".tsv")
    with open(path, encoding="ascii") as f:
        lines = f.read().splitlines()
    if not lines[0].startswith("# ") or lines[1] != "byte\tunicode":
        problems.append(f"{path}: unexpected header")
    for line in lines[2:]:
        if line.startswith("#"):
            if "one-way" in line:
                problems.append(f"{path}: one-way section not handled")
            continue
        b, u = line.split("\t")
        code = int(b, 16)
        if code in t.decode:
            problems.append(f"{path}: {b} twice")
        t.decode[code] = tuple(int(x[2:], 16) for x in u.split())
    readme = open(os.path.join(folder, "README.md"), encoding="utf-8").read()
    m = re.search(r"^  - " + name.upper() + r": (.*?)(?=^  - |^- |\Z)", readme, re.M | re.S)
    if m:
        for item in " ".join(m.group(1).split()).rstrip(".").split(", "):
            lhs, rhs = item.split("=")
            lead, trail = (int(x, 16) for x in lhs.split("+"))
            t.decode[lead << 8 | trail] = tuple(int(x[2:], 16) for x in rhs.split())
    # Each mapping must be the only one of its characters, or both directions could not hold.
    seen = {}
    for code, cps in t.decode.items():
        if cps in seen:
            problems.append(f"{path}: {code:X} and {seen[cps]:X} map to the same characters")
        seen[cps] = code
    return t


# ---- ICU ----

class Icu:
    def __init__(self):
        self.lib = ctypes.CDLL("libicuuc.so.72")
        self.suffix = "_72"
        self.open = self.fn("ucnv_open", ctypes.c_void_p, [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)])
        self.set_to_u = self.fn("ucnv_setToUCallBack", None,
                                [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
                                 ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)])
        self.set_from_u = self.fn("ucnv_setFromUCallBack", None,
                                  [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
                                   ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)])
        self.to_u = self.fn("ucnv_toUChars", ctypes.c_int,
                            [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_int,
                             ctypes.POINTER(ctypes.c_int)])
        self.from_u = self.fn("ucnv_fromUChars", ctypes.c_int,
                              [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_void_p, ctypes.c_int,
                               ctypes.POINTER(ctypes.c_int)])
        self.stop_to = ctypes.cast(getattr(self.lib, "UCNV_TO_U_CALLBACK_STOP" + self.suffix), ctypes.c_void_p)
        self.stop_from = ctypes.cast(getattr(self.lib, "UCNV_FROM_U_CALLBACK_STOP" + self.suffix), ctypes.c_void_p)

    def fn(self, name, res, args):
        f = getattr(self.lib, name + self.suffix)
        f.restype = res
        f.argtypes = args
        return f

    def converter(self, name):
        err = ctypes.c_int(0)
        cnv = self.open(name.encode(), ctypes.byref(err))
        if err.value > 0 or not cnv:
            raise SystemExit(f"gen_legacy_tables: ICU has no converter {name}")
        self.set_to_u(cnv, self.stop_to, None, None, None, ctypes.byref(err))
        self.set_from_u(cnv, self.stop_from, None, None, None, ctypes.byref(err))
        return cnv

    def decode(self, cnv, data):
        buf = (ctypes.c_uint16 * 16)()
        err = ctypes.c_int(0)
        n = self.to_u(cnv, buf, 16, data, len(data), ctypes.byref(err))
        if err.value > 0:
            return None
        s = bytes(buf)[:2 * n].decode("utf-16-le")
        return tuple(ord(c) for c in s)

    def encode(self, cnv, cps):
        units = "".join(chr(c) for c in cps).encode("utf-16-le")
        src = (ctypes.c_uint16 * (len(units) // 2)).from_buffer_copy(units)
        out = ctypes.create_string_buffer(16)
        err = ctypes.c_int(0)
        n = self.from_u(cnv, out, 16, src, len(units) // 2, ctypes.byref(err))
        return None if err.value > 0 else out.raw[:n]


def from_icu(icu, base, icu_name, problems):
    """The GL form (both bytes 21-7E) of one double-byte set of an EUC encoding."""
    t = Table()
    cnv = icu.converter(icu_name)
    prefix = {0x652: b"\x8e\xa2", 0x653: b"\x8e\xa3"}.get(base, b"")
    for lead in range(0x21, 0x7F):
        for trail in range(0x21, 0x7F):
            code = lead << 8 | trail
            if base == 0x621 and code in JIS_1990_ONLY:
                continue
            if base == 0x640 and (code in KSC_AFTER_1987 or lead in KSC_USER_ROWS):
                continue
            if base in (0x621, 0x622) and lead in JIS_VENDOR_ROWS:
                continue
            euc = prefix + bytes([lead | 0x80, trail | 0x80])
            cps = icu.decode(cnv, euc)
            if cps is None:
                continue
            if len(cps) != 1 or cps[0] < 0x80:
                problems.append(f"{icu_name}: {euc.hex()} -> {cps}")
                continue
            t.decode[code] = cps
    # The set is an encoding of its own: a character it holds once is encoded there even where EUC uses
    # another set for it; of a character it holds twice, the cell EUC encodes to, else the first.
    cells = {}
    for code, cps in sorted(t.decode.items()):
        cells.setdefault(cps, []).append(code)
    for cps, codes in cells.items():
        if len(codes) == 1:
            continue
        back = icu.encode(cnv, cps)
        chosen = [c for c in codes if prefix + bytes([c >> 8 | 0x80, c & 0xFF | 0x80]) == back]
        keep = chosen[0] if chosen else codes[0]
        t.decode_only.update(c for c in codes if c != keep)
    return t


def check_roman(folder, icu, problems):
    t = from_mac(folder, "roman", problems)
    cnv = icu.converter("macos-0_2-10.2")
    for b in range(256):
        if t.decode.get(b) != icu.decode(cnv, bytes([b])):
            problems.append(f"roman.tsv: {b:02X} differs from ICU's Mac Roman")


def check_icelandic(t, problems):
    """Apple's Icelandic table differs from glibc's older MAC-IS at twelve bytes."""
    differ = []
    for b in range(0x80, 0x100):
        run = subprocess.run(["iconv", "-f", "MAC-IS", "-t", "UTF-32BE"], input=bytes([b]), capture_output=True)
        glibc = tuple(int.from_bytes(run.stdout[i:i + 4], "big") for i in range(0, len(run.stdout), 4))
        if t.decode.get(b) != glibc:
            differ.append(b)
    if differ != [0xA0, 0xC6, 0xD0, 0xD1, 0xD7, 0xDB, 0xDC, 0xDD, 0xE0, 0xF0, 0xF6, 0xF7]:
        problems.append("Mac Icelandic: differs from glibc's MAC-IS at " + " ".join(f"{b:02X}" for b in differ))


def check_jis0208(icu_tables, problems):
    """The repertoire taken from EUC-JP must be the one of Perl's JIS X 0208 table."""
    perl = from_perl("jis0208-raw", [])
    ours = icu_tables[0x622].decode
    if set(perl.decode) != set(ours):
        problems.append("JIS X0208 90: cells differ from Perl's jis0208-raw")
    diff = sorted(c for c in ours if perl.decode.get(c) != ours[c])
    return diff


def check_ksc(icu_tables, problems):
    perl = from_perl("ksc5601-raw", [])
    ours = icu_tables[0x640].decode
    extra = set(perl.decode) - set(ours)
    if set(ours) - set(perl.decode) or extra != KSC_AFTER_1987 & set(perl.decode):
        problems.append(f"KSC 87: cells differ from Perl's ksc5601-raw beyond the later additions: {extra}")
    return sorted(c for c in ours if perl.decode.get(c) != ours[c])


# ---- output ----

# Six bits a character: 32 is the flag of "more groups follow", the low five bits are data, lowest first.
ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/"


def varint(n, out):
    assert n >= 0
    while True:
        low = n & 31
        n >>= 5
        out.append(ALPHABET[low | (32 if n else 0)])
        if not n:
            return


def zigzag(n):
    return n * 2 if n >= 0 else -n * 2 - 1


def encode_table(t):
    """The decode entries in order of their key (bytes 0-FF, then pairs from 0x100 + code), then the
    encode-only ones in order of code point.

    Decode records: gap * 2 + 1, first code point delta, run length - 2 for a run of keys whose single code
    points count up by one and hold both ways; otherwise gap * 2, then (code point delta) * 4 + 2 for a
    sequence + 1 for decode only, and for a sequence its length - 2 and the deltas of its code points.
    Gaps count the keys skipped; deltas (zigzag-coded) are from the first code point of the last entry.
    """
    out = []
    key = lambda code: code if code < 0x100 else 0x100 + code
    entries = sorted(t.decode.items(), key=lambda kv: key(kv[0]))
    simple = lambda i: len(entries[i][1]) == 1 and entries[i][0] not in t.decode_only
    varint(len(entries), out)
    prev_key, prev_cp = -1, 0
    i = 0
    while i < len(entries):
        code, cps = entries[i]
        k = key(code)
        n = 1
        while (i + n < len(entries) and simple(i) and simple(i + n) and key(entries[i + n][0]) == k + n
               and entries[i + n][1][0] == cps[0] + n):
            n += 1
        if n >= 2:
            varint((k - prev_key - 1) * 2 + 1, out)
            varint(zigzag(cps[0] - prev_cp), out)
            varint(n - 2, out)
            prev_key, prev_cp = k + n - 1, cps[0] + n - 1
            i += n
            continue
        varint((k - prev_key - 1) * 2, out)
        multi = len(cps) > 1
        varint(zigzag(cps[0] - prev_cp) * 4 + (2 if multi else 0) + (1 if code in t.decode_only else 0), out)
        if multi:
            varint(len(cps) - 2, out)
            for a, b in zip(cps, cps[1:]):
                varint(zigzag(b - a), out)
        prev_key, prev_cp = k, cps[0]
        i += 1
    varint(len(t.encode_only), out)
    prev_cp, prev_key = -1, 0
    for cp, code in sorted(t.encode_only.items()):
        varint(cp - prev_cp - 1, out)
        varint(zigzag(key(code) - prev_key), out)
        prev_cp, prev_key = cp, key(code)
    return "".join(out)


def cpp_source(tables):
    out = [
        "// Generated by tools/gen_legacy_tables.py from Perl's Encode tables, the Mac OS tables of the design",
        "// notes and ICU's EUC tables. Do not edit: run the script instead.",
        "//",
        "// Each text is a row of numbers, five bits to a character of ALPHABET below, lowest group first;",
        "// a character with the 32 bit set is followed by the next group of the same number.",
        "#include \"platform/LegacyTables.h\"",
        "",
        "namespace LegacyTables {",
        "",
        "namespace {",
    ]
    for base, name, kind, source, _ in TABLES:
        text = encode_table(tables[base])
        out.append(f"// {name}: {kind} {source}")
        out.append(f"constexpr char k{name}[] =")
        width = 110
        pieces = [text[i:i + width] for i in range(0, len(text), width)]
        for i, p in enumerate(pieces):
            out.append(f'    "{p}"' + (";" if i + 1 == len(pieces) else ""))
    out += [
        "}  // namespace",
        "",
        f'const char* const kAlphabet = "{ALPHABET}";',
        "",
        "const Source kSources[] = {",
    ]
    for base, name, _, _, _ in TABLES:
        out.append(f"    {{0x{base:X}, {{k{name}, sizeof(k{name}) - 1}}}},")
    out += [
        "};",
        "const size_t kSourceCount = sizeof(kSources) / sizeof(kSources[0]);",
        "",
        "}  // namespace LegacyTables",
        "",
    ]
    return "\n".join(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--mac-tables", default=os.path.join(here, "data", "mac-tables"))
    ap.add_argument("--out", default=os.path.join(here, "..", "src", "platform", "LegacyTableData.cpp"))
    ap.add_argument("--check", action="store_true", help="only verify the tables and that the output is current")
    args = ap.parse_args()

    problems = []
    icu = Icu()
    tables = {}
    for base, name, kind, source, expected in TABLES:
        if kind == "perl":
            t = from_perl(source, problems)
        elif kind == "mac":
            t = from_mac(args.mac_tables, source, problems)
        else:
            t = from_icu(icu, base, source, problems)
        tables[base] = t
        # The converter looks for mappings of several characters only where one starts inside the BMP.
        if any(len(cps) > 1 and cps[0] > 0xFFFF for cps in t.decode.values()):
            problems.append(f"{name}: a sequence starts beyond the BMP")
        if t.counts() != expected:
            problems.append(f"{name}: counts {t.counts()}, expected {expected}")
    check_roman(args.mac_tables, icu, problems)
    check_icelandic(tables[0x25], problems)
    jis_diff = check_jis0208(tables, problems)
    ksc_diff = check_ksc(tables, problems)
    # ICU reads six symbols of JIS X 0208 as the full-width forms that EUC-JP files have always been read
    # as (WAVE DASH as FULLWIDTH TILDE, ...); Perl takes the characters of the standard's own table.
    if jis_diff != [0x2141, 0x2142, 0x215D, 0x2171, 0x2172, 0x224C]:
        problems.append("JIS X0208: cells mapped otherwise than by Perl: " + " ".join(f"{c:04X}" for c in jis_diff))
    if ksc_diff:
        problems.append("KSC 87: cells mapped otherwise than by Perl: " + " ".join(f"{c:04X}" for c in ksc_diff))

    source = cpp_source(tables)
    if args.check:
        try:
            with open(args.out, encoding="ascii") as f:
                if f.read() != source:
                    problems.append(f"{args.out} is not what the sources give now")
        except OSError as e:
            problems.append(f"{args.out}: {e}")
    for p in problems:
        print("gen_legacy_tables: " + p, file=sys.stderr)
    if problems:
        return 1
    if not args.check:
        with open(args.out, "w", encoding="ascii", newline="\n") as f:
            f.write(source)
    return 0


if __name__ == "__main__":
    sys.exit(main())
