// Greets the host, then hands it a download whose address carries the host's answer, so the
// test can tell that framed answers came back through the browser.
const port = chrome.runtime.connectNative("com.zarodownload.host");
let greeted = false;
port.onMessage.addListener((answer) => {
  if (greeted) return;
  greeted = true;
  port.postMessage({
    url: `https://files.test/from-browser.zip?host=${answer.ok}-${answer.version}`,
    filename: "from-browser.zip",
    userAgent: navigator.userAgent,
    v: "1.0",
  });
});
port.postMessage({ hello: true, v: "1.0", userAgent: navigator.userAgent });
