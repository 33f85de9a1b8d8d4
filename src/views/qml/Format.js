.pragma library

// Display helpers of the views: text shaping only, no decisions of the state.

// White space and line breaks removed from both ends.
function trimmed(text) {
    return text === undefined || text === null ? "" : String(text).trim();
}

// The path with a zero-width space after every "/", "-", "_" and ".", so a long path
// wraps at those marks rather than inside a word. For display only: copy the original.
function breakablePath(path) {
    return String(path).replace(/([\/\-_.])/g, "$1\u200b");
}

// Whole minutes since the date: "now" under one minute (and for future dates),
// "—" when the stored date is unreadable.
function relativeMinutes(date, now) {
    const then = date instanceof Date ? date.getTime() : new Date(date).getTime();
    const minutes = Math.trunc((now.getTime() - then) / 60000);
    if (!isFinite(minutes))
        return "\u2014";
    if (minutes < 1)
        return "now";
    return minutes + " min";
}

// A local path for a file:// address, or "" for anything else.
function localPath(url) {
    const text = String(url);
    const match = /^file:\/\/(localhost)?(\/.*)$/.exec(text);
    if (!match)
        return "";
    try {
        return decodeURIComponent(match[2]);
    } catch (error) {
        return "";
    }
}
