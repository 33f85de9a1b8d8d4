.pragma library

// Display helpers of the views: text shaping only, no decisions of the state.

// White space and line breaks removed from both ends.
function trimmed(text) {
    return text === undefined || text === null ? "" : String(text).trim();
}

// The last non-empty piece of a remote path, without the default file-name prefix.
function compactFilename(path) {
    const text = String(path);
    const pieces = text.split("/").filter(piece => piece.length > 0);
    const last = pieces.length > 0 ? pieces[pieces.length - 1] : text;
    return last.startsWith("screenshot-") ? last.slice("screenshot-".length) : last;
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

function isConnectionOk(message) {
    return message === "Connection OK.";
}

// The first web address of a message, cut off the punctuation that ends the
// sentence around it, and the message without it; null when there is none.
function messageLink(message) {
    const match = /https?:\/\/[^\s]+/.exec(message);
    if (!match)
        return null;
    const edge = ".,;)";
    let url = match[0];
    while (url.length > 0 && edge.includes(url[0]))
        url = url.slice(1);
    while (url.length > 0 && edge.includes(url[url.length - 1]))
        url = url.slice(0, -1);
    if (!/^https?:\/\/[^\s\/?#]+/.test(url))
        return null;
    return { "url": url, "text": message.split(url).join("").trim() };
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
