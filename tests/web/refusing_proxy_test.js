'use strict';
// The proxy every browser of the page's tests is given: it notes a tunnel it
// refuses, answers plain requests with 403, and outlives a client that
// resets its connection right after asking, as a browser shutting down does.
const assert = require('assert');
const http = require('http');
const net = require('net');
const {refusingProxy} = require('./refusing_proxy.js');

function resetAfterConnect(port) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => {
      socket.write('CONNECT updates.example.invalid:443 HTTP/1.1\r\nHost: updates.example.invalid:443\r\n\r\n');
      socket.resetAndDestroy();
    });
    socket.on('error', () => {});
    socket.on('close', resolve);
    socket.setTimeout(5000, () => reject(new Error('the proxy did not answer')));
  });
}

function plainRequest(port) {
  return new Promise((resolve, reject) => {
    const request = http.get({host: '127.0.0.1', port, path: 'http://example.invalid/', timeout: 5000},
                             response => { response.resume(); resolve(response.statusCode); });
    request.on('timeout', () => request.destroy(new Error('the proxy did not answer')));
    request.on('error', reject);
  });
}

async function main() {
  const proxy = await refusingProxy();
  try {
    for (let i = 0; i < 20; ++i) await resetAfterConnect(proxy.port);
    // Still serving after the resets: the proxy's process did not end.
    assert.strictEqual(await plainRequest(proxy.port), 403);
    const tunnels = proxy.asked.filter(url => url.startsWith('https://'));
    assert.ok(tunnels.length >= 1 && tunnels.every(url => url === 'https://updates.example.invalid:443'), String(proxy.asked));
    assert.ok(proxy.asked.includes('http://example.invalid/'), String(proxy.asked));
  } finally {
    await proxy.close();
  }
  console.log('refusing proxy: tunnels refused and reset, plain request refused');
}

main().catch(failure => { console.error(failure); process.exit(1); });
