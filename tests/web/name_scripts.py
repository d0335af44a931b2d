"""Names in every script on the web build's name field: the faces for scripts the packed fonts lack
are fetched only when a name needs one, the name is then drawn with them (not as U+FFFD), and the
service worker keeps them for the next visit."""
import json

# Script, name, the face fetched for it (None: drawn by the packed fonts).
NAMES = [
    ("Arabic", "\u0645\u062d\u0645\u062f", None),
    ("Hebrew", "\u05d3\u05d5\u05d3", None),
    ("Chinese", "\u9f99\u8f66\u624b", "DroidSansFallbackFull.ttf"),
    ("Japanese", "\u3055\u304f\u3089\u30ab\u30fc", "DroidSansFallbackFull.ttf"),
    ("Korean", "\uae40\ubbfc\uc900", "NanumGothic.ttf"),
    ("Devanagari", "\u0930\u093e\u091c\u0947\u0936", "Lohit-Devanagari.ttf"),
    ("emoji", "\U0001f697\U0001f525", "Symbola_hint.ttf"),
]
REPLACEMENT = "\ufffd"


def fetched_fonts(s):
    return s.page.evaluate("performance.getEntriesByType('resource').map(e => e.name)"
                           ".filter(n => n.includes('/fonts/')).map(n => n.split('/').pop()).join(',')")


def name_crop(s, field):
    """The middle of the name field, where its text is, as a tuple of pixels to compare."""
    rows = s.screenshot()
    scale = len(rows[0]) / 844
    x, y, half_w, half_h = int(field[0] * scale), int(field[1] * scale), int(110 * scale), int(10 * scale)
    return tuple(tuple(row[max(0, x - half_w):x + half_w]) for row in rows[max(0, y - half_h):y + half_h])


def type_name(s, field, text, k):
    since = len(s.events())
    s.tap(*field)
    s.page.wait_for("the page's text field focused for a name",
                    lambda: s.page.evaluate("document.activeElement && document.activeElement.id") == "text", 10 * k)
    shown = [e["text"] for e in s.events() if e["kind"] == "text" and e["path"].endswith("NameField/Text")]
    current = shown[-1] if shown else ""
    # The game takes one Backspace a frame: each waits for the one before it to show.
    while current:
        s.page.call("Input.dispatchKeyEvent", {"type": "keyDown", "key": "Backspace", "code": "Backspace",
                                               "windowsVirtualKeyCode": 8})
        current = current[:-1]
        s.wait_event(f"{json.dumps(current)} in the name field after Backspace", lambda e, c=current: e["kind"] == "text"
                     and e["path"].endswith("NameField/Text") and e["text"] == c, 10 * k, since=since)
    s.page.call("Input.insertText", {"text": text})
    s.wait_event(f"{json.dumps(text)} in the name field", lambda e: e["kind"] == "text" and
                 e["path"].endswith("NameField/Text") and e["text"] == text, 10 * k, since=since)
    s.page.call("Input.dispatchKeyEvent", {"type": "keyDown", "key": "Enter", "code": "Enter",
                                           "windowsVirtualKeyCode": 13})
    s.page.wait_for("the page's text field let go after Enter",
                    lambda: s.page.evaluate("document.activeElement && document.activeElement.id") != "text", 10 * k)


def check_name_scripts(s, field, k, failure, final_name):
    """Types each name into the name field at `field` (CSS pixels), then `final_name` again."""
    early = fetched_fonts(s)
    if early:
        raise failure(f"fonts fetched before any name needed them: {early}")
    for script, name, face in NAMES:
        # The same number of replacement characters is what a name without its face looks like.
        type_name(s, field, REPLACEMENT * len(name), k)
        missing = name_crop(s, field)
        type_name(s, field, name, k)
        s.page.wait_for(f"the {script} name drawn with real glyphs (it still looks like U+FFFD)",
                        lambda: name_crop(s, field) != missing, 20 * k)
        got = fetched_fonts(s).split(",")
        if face and face not in got:
            raise failure(f"the {script} name is drawn but {face} was not fetched (fetched: {got})")
    said = [text for _, text, _ in s.page.console if text.startswith("[ui] ")]
    if said:
        raise failure(f"font lines on the console: {said}")
    wanted = sorted({face for _, _, face in NAMES if face})
    if sorted(set(fetched_fonts(s).split(","))) != wanted:
        raise failure(f"fetched {fetched_fonts(s)}, want exactly {wanted}")
    # The service worker keeps what was fetched, for the next visit and offline play.
    probe = ("caches.keys().then(ks => Promise.all(ks.map(k => caches.open(k).then(c => Promise.all(" +
             json.dumps(["fonts/" + f for f in wanted]) +
             ".map(u => c.match(u))))))).then(rs => rs.some(r => r.every(x => x)))")
    s.page.wait_for("the fetched fonts in the service worker's cache", lambda: s.page.evaluate(probe) is True,
                    10 * k)
    type_name(s, field, final_name, k)
