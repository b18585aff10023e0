// The phone page in headless Chromium against a windowless App with the remote control on:
// pairs with the code of the QR fragment, sees the empty list, adds an address to a queue and
// sees its row, adds another and sees it above the first; no console error and no content-security-policy violation on the way.
// Usage: node page_test.mjs <page host program>. Exit 77 when Chromium or playwright-core is missing.
import { spawn } from 'node:child_process';
import { createHash, X509Certificate } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

const CHROMIUM = '/usr/bin/chromium';
let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  console.log('playwright-core is not installed (scripts/setup.sh installs it)');
  process.exit(77);
}
if (!existsSync(CHROMIUM)) {
  console.log('chromium is not installed');
  process.exit(77);
}

const host = spawn(process.argv[2], [], { stdio: ['pipe', 'pipe', 'inherit'] });
const ready = await new Promise((resolve, reject) => {
  const lines = createInterface({ input: host.stdout });
  lines.on('line', (line) => { if (line.startsWith('ready ')) resolve(line.split(' ')); });
  host.on('exit', (code) => reject(new Error('the page host ended with ' + code)));
});
const [, address, code, certPath] = ready;

// Trust exactly the service's key for this run.
const cert = new X509Certificate(readFileSync(certPath));
const spki = createHash('sha256').update(cert.publicKey.export({ type: 'spki', format: 'der' })).digest('base64');
// The browser keeps its settings and crash reports in a home of its own, not the user's.
const home = mkdtempSync(join(tmpdir(), 'zd-page-browser-'));
const browser = await chromium.launch({
  executablePath: CHROMIUM,
  args: ['--no-sandbox', '--disable-background-networking', `--ignore-certificate-errors-spki-list=${spki}`],
  env: { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, '.config'), XDG_CACHE_HOME: join(home, '.cache'),
         XDG_DATA_HOME: join(home, '.local', 'share') },
});

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
}

try {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.addInitScript(() => {
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));
  });

  await page.goto(address + '#pair=' + code);
  await page.waitForSelector('#pair:not([hidden])');
  check((await page.inputValue('#code')) === code.slice(0, 4) + ' ' + code.slice(4), 'the QR fragment fills the code in two groups');
  check((await page.evaluate(() => location.hash)) === '', 'the fragment is removed');
  await page.fill('#name', 'Test phone');
  await page.click('#pair button[type=submit]');
  await page.waitForSelector('#main:not([hidden])', { timeout: 10000 });
  check(true, 'paired');
  await page.waitForSelector('#empty:not([hidden])', { timeout: 10000 });
  check((await page.textContent('#empty')) === 'No downloads here.', 'the empty list is shown');

  const queue = await page.$eval('#when option:nth-child(2)', (o) => o.value);
  await page.selectOption('#when', queue);
  await page.fill('#url', 'https://example.com/file.zip');
  await page.click('#add-button');
  await page.waitForSelector('#toast:not([hidden])', { timeout: 10000 });
  check((await page.textContent('#toast')) === 'Added.', 'the addition is confirmed');
  await page.waitForSelector('.row .name', { timeout: 10000 });
  check((await page.textContent('.row .name')) === 'file.zip', 'its row appears');
  check((await page.textContent('.row .state')) === 'Queued', 'it waits in its queue');

  // A second address: its row comes first, where the one who added it looks.
  await page.fill('#url', 'https://example.com/second.zip');
  await page.click('#add-button');
  await page.waitForFunction(() => document.querySelectorAll('.row').length === 2, null, { timeout: 10000 });
  const names = await page.$$eval('.row .name', (rows) => rows.map((r) => r.textContent));
  check(JSON.stringify(names) === JSON.stringify(['second.zip', 'file.zip']), 'the newest download is listed first ' + JSON.stringify(names));

  await page.reload();
  await page.waitForSelector('#main:not([hidden])', { timeout: 10000 });
  check(true, 'the token is kept across a reload');

  const violations = await page.evaluate(() => window.__violations);
  check(violations.length === 0, 'no content-security-policy violation ' + JSON.stringify(violations));
  check(errors.length === 0, 'no console error ' + JSON.stringify(errors));
} catch (e) {
  failures.push(String(e));
  console.log('FAIL ' + e);
} finally {
  await browser.close();
  rmSync(home, { recursive: true, force: true });
  host.stdin.end();
}
await new Promise((resolve) => host.on('exit', resolve));
process.exit(failures.length === 0 ? 0 : 1);
