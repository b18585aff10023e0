/*
 * Holds the JavaScript text that gives a proxy script its standard helper functions. Lookups go to
 * __vorqResolve and __vorqMyIp, which the text expects to find defined; an empty answer from the
 * first becomes null, which isResolvable and isInNet take as a failed lookup. Address helpers turn
 * dotted text into one number through __vorqAddr, which rejects parts above 255 or not made of
 * digits. The weekday, time and date helpers strip a trailing GMT argument, then test inclusive
 * ranges with __vorqIn, which wraps when the start is past the end: FRI to MON is 5 to 1 and
 * matches 5, 6, 0 and 1.
 */
#include "engine/net/internal/proxy_script_host.h"

namespace pac {

// Helpers read the clock through the global Date at each call, so a script (or a test) that
// replaces Date changes what they see.
constexpr char kPreludeText[] = R"js(
function isPlainHostName(host) {
  return String(host).indexOf('.') < 0;
}

function dnsDomainIs(host, domain) {
  host = String(host).toLowerCase();
  domain = String(domain).toLowerCase();
  return host.length >= domain.length && host.substring(host.length - domain.length) === domain;
}

function localHostOrDomainIs(host, hostdom) {
  host = String(host).toLowerCase();
  hostdom = String(hostdom).toLowerCase();
  if (host === hostdom) return true;
  return host.indexOf('.') < 0 && hostdom.substring(0, host.length + 1) === host + '.';
}

function dnsResolve(host) {
  var ip = __vorqResolve(String(host));
  return ip === '' ? null : ip;
}

function isResolvable(host) {
  return dnsResolve(host) !== null;
}

function myIpAddress() {
  return __vorqMyIp();
}

function dnsDomainLevels(host) {
  return String(host).split('.').length - 1;
}

function __vorqAddr(s) {
  var parts = String(s).split('.');
  if (parts.length !== 4) return null;
  var n = 0;
  for (var i = 0; i < 4; i++) {
    if (!/^[0-9]+$/.test(parts[i])) return null;
    var part = parseInt(parts[i], 10);
    if (part > 255) return null;
    n = n * 256 + part;
  }
  return n;
}

function convert_addr(ipchars) {
  var n = __vorqAddr(ipchars);
  return n === null ? 0 : n;
}

function isInNet(host, pattern, mask) {
  var ip = __vorqAddr(host) !== null ? String(host) : dnsResolve(host);
  if (ip === null) return false;
  var a = __vorqAddr(ip), p = __vorqAddr(pattern), m = __vorqAddr(mask);
  if (a === null || p === null || m === null) return false;
  return ((a & m) >>> 0) === ((p & m) >>> 0);
}

function shExpMatch(str, exp) {
  var re = String(exp)
    .replace(/[.+^${}()|[\]\\]/g, '\\$&')
    .replace(/\*/g, '.*')
    .replace(/\?/g, '.');
  return new RegExp('^' + re + '$').test(String(str));
}

var __vorqDays = ['SUN', 'MON', 'TUE', 'WED', 'THU', 'FRI', 'SAT'];
var __vorqMonths = ['JAN', 'FEB', 'MAR', 'APR', 'MAY', 'JUN', 'JUL', 'AUG', 'SEP', 'OCT', 'NOV', 'DEC'];

function __vorqIn(v, lo, hi) {
  return lo <= hi ? (lo <= v && v <= hi) : (v >= lo || v <= hi);
}

function __vorqGmt(args) {
  if (args.length > 0 && String(args[args.length - 1]).toUpperCase() === 'GMT') {
    args.pop();
    return true;
  }
  return false;
}

function weekdayRange() {
  var args = Array.prototype.slice.call(arguments);
  var gmt = __vorqGmt(args);
  var d1 = __vorqDays.indexOf(String(args[0]).toUpperCase());
  var d2 = args.length > 1 ? __vorqDays.indexOf(String(args[1]).toUpperCase()) : d1;
  if (d1 < 0 || d2 < 0) return false;
  var now = new Date();
  return __vorqIn(gmt ? now.getUTCDay() : now.getDay(), d1, d2);
}

function timeRange() {
  var args = Array.prototype.slice.call(arguments);
  var gmt = __vorqGmt(args);
  var a = args.map(function (x) { return parseInt(x, 10); });
  var now = new Date();
  var h = gmt ? now.getUTCHours() : now.getHours();
  var m = gmt ? now.getUTCMinutes() : now.getMinutes();
  var s = gmt ? now.getUTCSeconds() : now.getSeconds();
  var t = h * 3600 + m * 60 + s;
  switch (a.length) {
    case 1: return h === a[0];
    case 2: return __vorqIn(h, a[0], a[1]);
    case 4: return __vorqIn(t, a[0] * 3600 + a[1] * 60, a[2] * 3600 + a[3] * 60 + 59);
    case 6: return __vorqIn(t, a[0] * 3600 + a[1] * 60 + a[2], a[3] * 3600 + a[4] * 60 + a[5]);
    default: return false;
  }
}

function dateRange() {
  var args = Array.prototype.slice.call(arguments);
  var gmt = __vorqGmt(args);
  var now = new Date();
  var today = {
    day: gmt ? now.getUTCDate() : now.getDate(),
    month: gmt ? now.getUTCMonth() : now.getMonth(),
    year: gmt ? now.getUTCFullYear() : now.getFullYear()
  };
  var items = args.map(function (x) {
    var month = __vorqMonths.indexOf(String(x).toUpperCase());
    if (month >= 0) return { kind: 'month', value: month };
    var n = parseInt(x, 10);
    return { kind: n > 31 ? 'year' : 'day', value: n };
  });
  if (items.length === 1) return today[items[0].kind] === items[0].value;
  var has = { year: false, month: false, day: false };
  items.forEach(function (it) { has[it.kind] = true; });
  function key(d) {
    return (has.year ? d.year : 0) * 10000 + (has.month ? d.month : 0) * 100 + (has.day ? d.day : 0);
  }
  function moved(list) {
    var d = { year: today.year, month: today.month, day: today.day };
    list.forEach(function (it) { d[it.kind] = it.value; });
    return d;
  }
  var half = Math.floor(items.length / 2);
  return __vorqIn(key(today), key(moved(items.slice(0, half))), key(moved(items.slice(half))));
}

function alert() {}
)js";

// The length is the array size less the closing NUL, and the view points at static storage, so it
// stays valid for the whole program. The text must be evaluated before its helpers are called,
// because var statements fill the day and month tables. In it, dateRange compares only the units
// its arguments name, as year*10000 + month*100 + day with months from 0: 20 DEC to 10 JAN gives
// keys 1120 and 10, so 5 January, key 5, matches through the wrap. A four-number timeRange
// includes its whole last minute: 8, 30, 17, 0 covers seconds 30600 to 61259.
const std::string_view kHelperPrelude{kPreludeText, sizeof kPreludeText - 1};

}  // namespace pac
