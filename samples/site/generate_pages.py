#!/usr/bin/env python3
"""Writes the sample quest site and its README.

The site is a fan site of the (fictional) online game "ヴァルキナ エクスペディション":
eleven low-rank quest list pages under lanthor/quest/, served as Shift_JIS (cp932) with
lower-case tags. README.md beside this script documents, per page, how many quest rows
the pages hold, how many the net-café rule drops, and how the grid colours the stored
rows at HR 40 on the sample date. Those counts are worked out here, from the generator's
own data, by a model of the extraction and the colour rules written independently of
the application.

Deterministic: every run writes the same bytes. Python 3 standard library only.
Usage: python3 samples/site/generate_pages.py
"""

import datetime
import random
import re
import unicodedata
from dataclasses import dataclass, field
from pathlib import Path

SITE_DIR = Path(__file__).resolve().parent
PAGE_DIR = SITE_DIR / "lanthor" / "quest"

SAMPLE_DATE = datetime.date(2026, 12, 10)
SAMPLE_HR = 40

GAME_NAME = "ヴァルキナ エクスペディション"
SITE_NAME = "ランソール鯖 攻略メモ"

RED = "red"
BLUE = "blue"

NET_CAFE_HALF_WIDTH = "ﾈｯﾄｶﾌｪ"
DATE_PATTERN = re.compile(r"[0-9]{4}/[0-9]{2}/[0-9]{2}")

# Field sizes of the Quest table, in cp932 bytes.
FIELD_SIZES = {"Level": 4, "QName": 50, "Basyo": 20, "Jikan": 16, "KKin": 16,
               "HKinS": 16, "HRPS": 16, "Irai": 40, "Jyouken": 20}


# --------------------------------------------------------------------------------------
# Deterministic choices

class Dice:
    """Choices drawn only from random.Random.random(), whose stream for a given seed
    Python keeps stable across versions (choice() and randint() are not promised)."""

    def __init__(self, seed):
        self._rng = random.Random(seed)

    def below(self, n):
        return int(self._rng.random() * n)

    def between(self, low, high):
        return low + self.below(high - low + 1)

    def pick(self, items):
        return items[self.below(len(items))]

    def chance(self, probability):
        return self._rng.random() < probability


# --------------------------------------------------------------------------------------
# Model of the extraction: the values a quest row is stored with

def _half_width_table():
    table = {cp: chr(cp - 0xFEE0) for cp in range(0xFF01, 0xFF5F)}  # full-width ASCII
    table[0x3000] = " "
    # Half-width katakana, their punctuation and the narrow symbols, by inverting their
    # compatibility mappings; voiced katakana split into base and sound mark.
    for cp in list(range(0xFF61, 0xFFA0)) + list(range(0xFFE8, 0xFFEF)):
        wide = unicodedata.normalize("NFKC", chr(cp))
        if len(wide) == 1:
            table[ord(wide)] = chr(cp)
    for cp in range(0x30A1, 0x30FF):
        parts = unicodedata.normalize("NFD", chr(cp))
        if len(parts) == 2 and ord(parts[0]) in table and ord(parts[1]) in table:
            table[cp] = table[ord(parts[0])] + table[ord(parts[1])]
    return table


HALF_WIDTH = _half_width_table()


def to_half_width(text):
    mapped = text.translate(HALF_WIDTH)
    mapped.encode("cp932")  # the pages use no character whose half-width form cp932 lacks
    return mapped


def strip_tags(text):
    assert text.count("<") == text.count(">"), text
    return re.sub(r"<[^<>]*>", "", text)


def cp932_len(text):
    return len(text.encode("cp932"))


def cut(text, size):
    """The first `size` bytes, as the table keeps them; the sample data never splits a
    double-byte character there (decoding would fail)."""
    return text.encode("cp932")[:size].decode("cp932")


def leading_number(text):
    digits = re.match(r"[0-9]*", text).group()
    value = int(digits) if digits else 0
    return value if value < 2 ** 31 else 0


@dataclass
class QuestRow:
    level: str
    name: str
    place: str
    time: str
    fee: str
    reward: str
    hrp: str
    request: str
    condition: str
    highlight: bool = False  # the row is drawn with a background colour on the page

    def cells(self):
        return [self.level, self.name, self.place, self.time, self.fee,
                self.reward, self.hrp, self.request, self.condition]


@dataclass
class StoredRow:
    values: dict
    dropped: bool


def extract(row):
    """The values the extraction gives for a row. The browser upper-cases tags, so the
    page's "<br>" arrives as the "<BR>" the extraction replaces."""
    values = {
        "Level": to_half_width(row.level).encode("cp932")[2:5].decode("cp932"),
        "QName": to_half_width(strip_tags(row.name)).replace("~", "～"),
        "Basyo": row.place.replace("<br>", "/"),
        "Jikan": row.time,
        "KKin": strip_tags(row.fee),
        "HKinS": cut(row.reward.replace("<br>", ","), 16),
        "HRPS": cut(row.hrp.replace("<br>", ","), 16),
        "Irai": to_half_width(row.request.replace("<br>", "/")),
        "Jyouken": cut(to_half_width(strip_tags(row.condition)).replace("~", "～"), 20),
    }
    for name, value in values.items():
        assert cp932_len(value) <= FIELD_SIZES[name], (name, value)
    values["HKin"] = leading_number(values["HKinS"])
    values["HRP"] = leading_number(values["HRPS"])
    return StoredRow(values, NET_CAFE_HALF_WIDTH in values["Jyouken"])


# --------------------------------------------------------------------------------------
# The grid's colour rules, applied to stored values

def _digits_before(text, position):
    match = re.search(r"[0-9]*$", text[:position])
    return leading_number(match.group())


def _digits_after(text, position):
    return leading_number(text[position:])


def condition_colour(condition, own_hr):
    if "HR" not in condition or own_hr <= 0:
        return None
    at_least, at_most, tilde = (condition.find(w) for w in ("以上", "以下", "～"))
    if at_least >= 0:
        return RED if _digits_before(condition, at_least) > own_hr else None
    if at_most >= 0:
        return BLUE if _digits_before(condition, at_most) < own_hr else None
    if tilde >= 0:
        lower = _digits_before(condition, tilde)
        upper = _digits_after(condition, tilde + 1)
        return BLUE if lower > own_hr or upper < own_hr else None
    return None


def parse_date(text):
    assert DATE_PATTERN.fullmatch(text), text
    return datetime.datetime.strptime(text, "%Y/%m/%d").date()


def name_colour(name, today):
    raw = name.encode("cp932")
    tilde = name.find("～")
    if tilde < 0:
        return None
    mark = len(name[:tilde].encode("cp932"))
    start = parse_date(raw[max(mark - 10, 0):][:10].decode("cp932"))
    end = parse_date(raw[mark + 2:mark + 12].decode("cp932"))
    return RED if today < start or today > end else None


# --------------------------------------------------------------------------------------
# Vocabulary of the invented game

LARGE_MONSTERS = ["グラドリオ", "ネフィラント", "ザルグ", "シェルバ", "ミズラ", "オルドーン",
                  "キュリカ", "ザンバル", "ボルドレイク", "フェンリオ", "ラミナス", "カザリオン",
                  "ドロメル", "ガラバルス", "ヴェルデス", "ノクティラ"]
SMALL_MONSTERS = ["ブルッカ", "スピネ", "ポルポ", "メルヴ", "トゥルーク", "ピッコラ"]
ITEMS = ["雪晶石", "月光茸", "黒曜鉱", "風鳴り草", "星砂", "蒼銀鉱", "古代の化石", "霜降り肉",
         "火打ち石", "琥珀の樹液", "翠玉花", "雷光虫"]
PLACES = ["北方雪原", "氷窟", "灼熱火山", "ラルゴ密林", "大砂丘", "翠玉の森", "霧の湿地",
          "古城跡", "白銀峠", "天空遺跡", "黒曜渓谷", "嵐の海岸", "交易路", "地底湖"]
TIMES = ["50分", "50分", "50分", "40分", "30分", "20分"]

FULL_WIDTH_DIGITS = str.maketrans("0123456789", "０１２３４５６７８９")


def digits(number, wide):
    text = str(number)
    return text.translate(FULL_WIDTH_DIGITS) if wide else text


# Quest name patterns per page category; {L} large monster, {S} small monster, {I} item,
# {P} place, {N} a small number.
NAME_PATTERNS = {
    "雪原": ["{L}の狩猟", "雪原の{L}", "{I}の納品", "吹雪の中の{L}", "{S}の群れを追い払え"],
    "採集": ["{I}の納品", "{I}を集めろ", "{P}での採集依頼", "{I}の調達", "行商人の頼み"],
    "捕獲": ["{L}の捕獲", "{L}を生け捕りに", "捕獲作戦：{L}", "{L}の幼体を捕えよ"],
    "遠征": ["{P}遠征", "{P}の調査", "未踏の{P}へ", "第{N}次{P}調査隊"],
    "防衛": ["村を守れ！{L}襲来", "防衛戦：{L}", "砦の防衛 第{N}陣", "{L}撃退戦"],
    "討伐": ["{L}の討伐", "{L}２頭の討伐", "{L}を狩れ", "荒ぶる{L}"],
    "森林": ["森の主{L}", "{P}の異変", "{I}の納品", "迷いの森の{L}"],
    "特別": ["特別討伐：{L}", "腕試し：{L}", "{L}の大量発生", "ＳＯＳ！{L}出現"],
    "運搬": ["{I}の運搬", "荷車護衛：{P}まで", "卵運び：{L}の巣", "{P}への補給"],
    "荒野": ["荒野の{L}", "{L}の縄張り", "{P}の横断", "乾いた大地の{L}"],
    "一般": ["{L}の狩猟", "{I}の納品", "新人ハンターの試練", "{S}{N}頭の討伐"],
}
EVENT_PATTERNS = ["冬祭り：{L}の宴", "星祭りの{I}", "記念討伐{L}", "週末限定{L}",
                  "年越し{L}狩り", "感謝祭：{I}集め"]
REQUEST_PATTERNS = ["{L}{N}頭の狩猟", "{L}{N}頭の討伐", "{L}の捕獲", "{I}{N}個の納品",
                    "{S}{N}頭の討伐", "{P}の調査<br>依頼主：村長", "{L}の撃退<br>砦の損傷に注意",
                    "{L}の狩猟（ＨＲＰ２倍）", "ＳＰ報酬付き：{I}の納品"]


def fill(pattern, dice, wide):
    return pattern.format(L=dice.pick(LARGE_MONSTERS), S=dice.pick(SMALL_MONSTERS),
                          I=dice.pick(ITEMS), P=dice.pick(PLACES),
                          N=digits(dice.between(2, 5), wide))


# --------------------------------------------------------------------------------------
# Conditions

def hr(number, wide):
    return ("ＨＲ" if wide else "HR") + digits(number, wide)


def condition_at_least(n, wide=False):
    return hr(n, wide) + "以上"


def condition_at_most(n, wide=False):
    return hr(n, wide) + "以下"


def condition_range(low, high, wide=False):
    return hr(low, wide) + "～" + digits(high, wide)


def condition_open_range(low, wide=False):
    return hr(low, wide) + "～"


def random_condition(dice, wide):
    kind = dice.below(20)
    if kind < 7:
        return condition_at_least(dice.between(1, 12) * 5 - dice.below(2) * 4, wide)
    if kind < 9:
        return condition_at_most(dice.between(2, 12) * 5, wide)
    if kind < 12:
        low = dice.between(1, 10) * 5 + 1
        return condition_range(low, low + dice.between(1, 4) * 10 - 1, wide)
    if kind < 13:
        return condition_open_range(dice.between(2, 11) * 5 + 1, wide)
    if kind < 14:
        return dice.pick(["ネットカフェ限定", "ネットカフェ専用",
                          condition_at_least(dice.between(1, 6) * 5, wide) + " ネットカフェ限定"])
    if kind < 15:
        return dice.pick(["なし", "特になし", "村長の推薦状"])
    return ""


# --------------------------------------------------------------------------------------
# Time-limited quests

def date_text(day, wide=False):
    return day.strftime("%Y/%m/%d").translate(FULL_WIDTH_DIGITS) if wide else day.strftime("%Y/%m/%d")


def date_range(start, end, wide=False, tilde="～"):
    return date_text(start, wide) + tilde + date_text(end, wide)


def random_period(dice):
    """A past, current or future period around the sample date."""
    day = datetime.timedelta(days=1)
    length = dice.between(6, 20) * day
    kind = dice.below(3)
    if kind == 0:
        end = SAMPLE_DATE - dice.between(3, 90) * day
        return end - length, end
    if kind == 1:
        start = SAMPLE_DATE - dice.between(1, 10) * day
        return start, max(start + length, SAMPLE_DATE + day)
    start = SAMPLE_DATE + dice.between(3, 40) * day
    return start, start + length


# --------------------------------------------------------------------------------------
# Rows

@dataclass
class PagePlan:
    file: str
    category: str
    level_mark: str      # "★", "LV", "ＬＶ" or "Lv"
    wide: bool           # the page writes digits (and some letters) in full width
    quest_rows: int
    event_share: float   # share of time-limited quests among the generated rows
    specials: list = field(default_factory=list)


def is_time_limited(name):
    return "～" in name or "~" in name


def level_text(plan, level):
    return plan.level_mark + digits(level, plan.wide)


def generated_row(plan, dice, level, name=None, condition=None):
    wide = plan.wide
    base = level * 600 + dice.below(8) * 50
    amounts = [base, base // 2, base // 4][:dice.pick([1, 2, 2, 2, 3])]
    reward = "<br>".join(f"{amount}z" for amount in amounts)
    points = level * 10 + dice.below(4) * 5
    hrp = f"{points}<br>{points // 2}" if dice.chance(0.6) else str(points)
    fee_value = f"{base // 10 // 10 * 10}z"
    fee = dice.pick([fee_value, fee_value, fee_value, f"<b>{fee_value}</b>",
                     f'<font color="#cc0000">{fee_value}</font>'])
    if name is None:
        if dice.chance(plan.event_share):
            title = fill(dice.pick(EVENT_PATTERNS), dice, wide)
            period = date_range(*random_period(dice))
        else:
            title = fill(dice.pick(NAME_PATTERNS[plan.category]), dice, wide)
            period = ""
        name = (f"<b>{title}</b>" if dice.chance(0.2) else title) + period
    place = dice.pick(PLACES)
    if dice.chance(0.25):
        place += "<br>" + dice.pick([p for p in PLACES if p != place])
    return QuestRow(
        level=level_text(plan, level), name=name, place=place, time=dice.pick(TIMES), fee=fee,
        reward=reward, hrp=hrp, request=fill(dice.pick(REQUEST_PATTERNS), dice, wide),
        condition=random_condition(dice, wide) if condition is None else condition,
        highlight=is_time_limited(name))


@dataclass
class Special:
    """A row written on purpose: the name and/or condition are given, the rest generated."""
    level: int
    name: str = None
    condition: str = None
    request: str = None


def page_rows(plan, seed):
    dice = Dice(seed)
    rows = []
    for special in plan.specials:
        row = generated_row(plan, dice, special.level, special.name, special.condition)
        if special.request is not None:
            row.request = special.request
        rows.append(row)
    levels = [special.level for special in plan.specials]
    while len(rows) < plan.quest_rows:
        level = dice.between(1, 8)
        levels.append(level)
        rows.append(generated_row(plan, dice, level))
    # Fan sites list quests by level; the sort is stable, so equal levels keep their order.
    return [row for _, row in sorted(zip(levels, rows), key=lambda pair: pair[0])]


def event(prefix, start, end, wide=False, tilde="～", bold=True):
    head = f"<b>{prefix}</b>" if bold else prefix
    return head + date_range(datetime.date(*start), datetime.date(*end), wide, tilde)


TODAY = (2026, 12, 10)

PAGES = [
    PagePlan("questkaisn_l.htm", "雪原", "★", True, 34, 0.05, [
        Special(2, condition=condition_at_least(40, True)),
        Special(3, condition=condition_at_least(41, True)),
        Special(4, condition="ネットカフェ限定"),
        Special(5, condition=condition_range(31, 50, True)),
        Special(5, name=event("冬祭り：ザルグの宴", (2026, 11, 26), TODAY)),
    ]),
    PagePlan("questkaisk_l.htm", "採集", "LV", False, 22, 0.0, [
        Special(1, condition=""),
        Special(1, condition="なし"),
        Special(2, condition="HR不問"),
        Special(3, condition=condition_at_most(40)),
        Special(3, condition=condition_at_most(39)),
        Special(4, condition="ﾈｯﾄｶﾌｪ限定"),
    ]),
    PagePlan("questkaihn_l.htm", "捕獲", "★", False, 41, 0.05, [
        Special(2, condition=condition_open_range(31)),
        Special(3, condition=condition_open_range(45)),
        Special(4, condition="HR20以上HR30以下"),
        Special(6, condition="<b>HR51以上</b>"),
        Special(6, condition="HR21以上<br>ネットカフェ限定"),
    ]),
    PagePlan("questkaien_l.htm", "遠征", "ＬＶ", True, 27, 0.05, [
        Special(3, condition=condition_range(41, 50, True)),
        Special(4, condition=condition_range(20, 30, True)),
        Special(5, condition="HR31以上 同行者募集 ネットカフェ可"),
        Special(10, condition=condition_at_least(50, True)),
    ]),
    PagePlan("questkaidf_l.htm", "防衛", "LV", True, 58, 0.05, [
        Special(2, condition="ＨＲ３１～"),
        Special(3, condition="HR21以上（週末のみ）ネットカフェ推奨"),
        Special(5, condition="（ネットカフェ）HR31以上"),
        Special(7, name=event("砦防衛戦", (2026, 12, 9), (2026, 12, 9))),
    ]),
    PagePlan("questkaita_l.htm", "討伐", "★", True, 45, 0.08, [
        Special(3, condition="HR31~50"),
        Special(4, condition=condition_at_least(60, True)),
        Special(5, name=event("年越しガラバルス狩り", (2026, 12, 11), (2027, 1, 5))),
    ]),
    PagePlan("questkaift_l.htm", "森林", "Lv", True, 30, 0.05, [
        Special(2, condition="<font color=\"red\">ネットカフェ限定</font>"),
        Special(3, condition=condition_at_most(30, True)),
        Special(4, request="ネットカフェ提携記念の狩猟"),
    ]),
    PagePlan("questkaisp_l.htm", "特別", "★", False, 25, 0.6, [
        Special(3, name=event("星祭りの月光茸", (2026, 12, 1), (2026, 12, 25))),
        Special(3, name=event("記念討伐ミズラ", (2026, 11, 26), TODAY, bold=False)),
        Special(4, name=event("初日限定キュリカ", TODAY, TODAY)),
        Special(4, name=event("感謝祭：翠玉花集め", TODAY, (2026, 12, 24))),
        Special(5, name=event("週末限定ザンバル", (2026, 12, 11), (2026, 12, 13), tilde="~")),
        Special(5, name=event("冬祭り前夜ドロメル", (2026, 12, 2), (2026, 12, 9), wide=True)),
        Special(6, name=event("秋祭り：ラミナスの宴", (2026, 10, 1), (2026, 10, 14))),
        Special(6, name=event("年越しノクティラ狩り", (2025, 12, 20), (2026, 1, 5))),
        Special(7, name=event("新春記念ヴェルデス", (2027, 1, 1), (2027, 1, 15), wide=True)),
    ]),
    PagePlan("questkaird_l.htm", "運搬", "LV", False, 38, 0.03, [
        Special(2, condition="村長の推薦状"),
        Special(4, condition="ネットカフェ専用"),
    ]),
    PagePlan("questkaiwn_l.htm", "荒野", "★", True, 52, 0.04, [
        Special(3, condition="ＨＲ４１以上"),
        Special(5, condition="HR21～40"),
    ]),
    PagePlan("questkaign_l.htm", "一般", "LV", True, 20, 0.05, [
        Special(1, condition=""),
        Special(10, condition=condition_at_least(31)),
    ]),
]


# --------------------------------------------------------------------------------------
# Pages

HEADER_CELLS = ["LV", "クエスト名", "場所", "時間", "契約金", "報酬金", "HRP", "依頼内容", "条件"]


def page_html(plan, rows):
    nav = " | ".join(f'<a href="{p.file}">{p.category}</a>' for p in PAGES)
    lines = [
        '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">',
        "<html>",
        "<head>",
        '<meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS">',
        f"<title>{SITE_NAME} 下位クエスト一覧（{plan.category}）</title>",
        "</head>",
        '<body bgcolor="#ffffff">',
        f"<h1>{GAME_NAME} 下位クエスト一覧（{plan.category}）</h1>",
        f"<p>更新日：{date_text(SAMPLE_DATE)}　掲載{len(rows)}件</p>",
        f"<p>{nav}</p>",
        '<table border="1" cellspacing="0" cellpadding="2">',
        '<tr bgcolor="#ccccff">' + "".join(f"<th>{cell}</th>" for cell in HEADER_CELLS) + "</tr>",
    ]
    for row in rows:
        start = '<tr bgcolor="#ffffcc">' if row.highlight else "<tr>"
        lines.append(start + "".join(f"<td>{cell}</td>" for cell in row.cells()) + "</tr>")
    lines += [
        "</table>",
        "<p>※期間限定クエストは開催期間をクエスト名の後ろに記載しています。</p>",
        '<p><a href="../index.htm">トップへ戻る</a></p>',
        "</body>",
        "</html>",
        "",
    ]
    return "\n".join(lines)


def check_markup(html):
    lowered = html.lower()
    assert "&" not in html
    assert lowered.count("<tr") == html.count("<tr")  # lower-case tags only
    assert html.count("<td>") == html.count("</td>")
    assert "<td " not in html


# --------------------------------------------------------------------------------------
# Counts

@dataclass
class PageCounts:
    quest_rows: int = 0
    dropped: int = 0
    stored: int = 0
    condition_red: int = 0
    condition_blue: int = 0
    name_red: int = 0
    time_limited: int = 0

    def add(self, other):
        for name in vars(self):
            setattr(self, name, getattr(self, name) + getattr(other, name))


def count(rows):
    counts = PageCounts(quest_rows=len(rows))
    for row in rows:
        stored = extract(row)
        if stored.dropped:
            counts.dropped += 1
            continue
        counts.stored += 1
        colour = condition_colour(stored.values["Jyouken"], SAMPLE_HR)
        counts.condition_red += colour == RED
        counts.condition_blue += colour == BLUE
        counts.time_limited += "～" in stored.values["QName"]
        counts.name_red += name_colour(stored.values["QName"], SAMPLE_DATE) == RED
    return counts


README_HEAD = f"""# Sample quest site

A small fan site of the fictional online game "{GAME_NAME}" (server
"ランソール", path `lanthor`), written for this project: the eleven low-rank quest list
pages that the quest list fetches, at the same paths (`lanthor/quest/questkai*_l.htm`),
so that a plain web server started in this folder serves them where the application
looks for them:

    cd samples/site && python3 -m http.server 8080
    # http://localhost:8080/lanthor/quest/questkaisn_l.htm

The pages are Shift_JIS (cp932) bytes with lower-case tags and a
`<meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS">` declaration.
Each holds a title, a heading, navigation links and one quest table: a header row of `th`
cells, then one row per quest with nine plain `td` cells (level, quest name, place, time
limit, contract fee, reward, HRP, request, condition). No other table row comes before
or after it. Quests, monsters and places are invented.

The pages are written by `generate_pages.py` (Python 3, standard library only; the same
run always writes the same bytes). Edit the generator, not the pages:

    python3 samples/site/generate_pages.py

## Sample date and HR

The counts below hold for the player's HR **{SAMPLE_HR}** on the sample date
**{SAMPLE_DATE.isoformat()}**, with the quest list's rules: a row is dropped when its
condition, mapped to half-width and cut to 20 bytes, names "ﾈｯﾄｶﾌｪ"; a stored row's
condition is red when it asks for more HR than {SAMPLE_HR}, blue when {SAMPLE_HR} lies above
its upper bound or outside its range; a quest name is red when the sample date lies
outside the date range written after it (both ends inclusive). Colours are counted over
stored rows only, as the grid shows them. The generator works these counts out from its
own data.

The test `samples.site_extract` (`ctest -L samples`) runs `check_extract.sh`, which runs
`questlist extract --hr {SAMPLE_HR} --today {SAMPLE_DATE.isoformat()}` on the eleven pages in
the order of this table and compares its rows with the table, page by page and in total.
It reads the table from this file, so keep its layout.

| page | category | quest rows | dropped | stored | conditions red | conditions blue | names red | time-limited stored |
|---|---|---:|---:|---:|---:|---:|---:|---:|
"""

README_TAIL = """
## What the pages exercise

- Levels written as "★１", "★1", "LV１", "LV1", "ＬＶ１" and "Lv１" (full-width digits on
  some pages), up to two digits ("LV１０").
- Quest names with and without `<b>` tags, full-width letters and digits; time-limited
  quests end in a zero-padded range "yyyy/mm/dd～yyyy/mm/dd" (one page writes the range in
  full-width digits, one with an ASCII "~"). Ranges lie in the past, around the sample
  date and in the future; on the special page one range ends on the sample date, one
  starts on it, one covers only that day, one ended the day before and one starts the
  day after. Every name stays within 50 bytes after half-width mapping.
- Places with `<br>` between two places, contract fees inside `<b>` or `<font>`, rewards
  and HRP with several amounts split by `<br>` (some longer than 16 bytes once joined,
  so the stored text is cut), requests with `<br>`, full-width digits and letters, and
  one that mentions "ネットカフェ" outside the condition (stored).
- Conditions "HR31以上", "HR30以下", "HR31～50", "HR31～", empty or without "HR", in
  ASCII and in full-width letters and digits, with and without tags, with both "以上"
  and "以下" (judged by "以上"), and with an ASCII "~". Net-café conditions in
  full-width katakana (alone, before or after an HR condition, behind `<br>` or inside
  `<font>`),
  one in half-width katakana; and two that are stored because the mention lies beyond
  the 20 bytes the rule reads: one starts at byte 21, one starts at byte 19 and is cut
  after two characters.
"""


def readme(counts_by_page):
    lines = [README_HEAD.rstrip("\n")]
    total = PageCounts()
    for plan, counts in counts_by_page:
        total.add(counts)
        lines.append(table_line(plan.file, plan.category, counts))
    lines.append(table_line("total", "", total))
    return "\n".join(lines) + "\n" + README_TAIL


def table_line(name, category, c):
    return (f"| {name} | {category} | {c.quest_rows} | {c.dropped} | {c.stored} | "
            f"{c.condition_red} | {c.condition_blue} | {c.name_red} | {c.time_limited} |")


def main():
    PAGE_DIR.mkdir(parents=True, exist_ok=True)
    counts_by_page = []
    for seed, plan in enumerate(PAGES, start=1):
        rows = page_rows(plan, seed)
        assert len(rows) == plan.quest_rows and 20 <= len(rows) <= 60
        html = page_html(plan, rows)
        check_markup(html)
        with open(PAGE_DIR / plan.file, "w", encoding="cp932", newline="\n") as page:
            page.write(html)
        counts_by_page.append((plan, count(rows)))
    with open(SITE_DIR / "README.md", "w", encoding="utf-8", newline="\n") as out:
        out.write(readme(counts_by_page))


if __name__ == "__main__":
    main()
