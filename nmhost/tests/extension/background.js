// Greets the host, then hands it a download whose address carries the host's answer, so the
// test can tell that framed answers came back through the browser. The address to hand over is
// in target.txt, which the test writes beside this file.
const target = fetch(chrome.runtime.getURL("target.txt")).then((r) => r.text()).then((t) => t.trim());
const port = chrome.runtime.connectNative("com.zarodownload.host");
let greeted = false;
port.onMessage.addListener(async (answer) => {
  if (greeted) return;
  greeted = true;
  port.postMessage({
    url: `${await target}?host=${answer.ok}-${answer.version}`,
    filename: "from-browser.zip",
    userAgent: navigator.userAgent,
    v: "1.0",
  });
});
port.postMessage({ hello: true, v: "1.0", userAgent: navigator.userAgent });
