'use strict';
// A WebSocket client of the smallest kind, for a browser's remote protocol
// on the loopback: text messages only, no extensions. Node 20 has no
// WebSocket of its own without an experimental flag, and a package for it
// would be a dependency for forty lines.
const crypto = require('crypto');
const net = require('net');

const OPCODE = {continuation: 0, text: 1, binary: 2, close: 8, ping: 9, pong: 10};

class WebSocketClient {
  // `url` is ws://HOST:PORT/PATH; resolves once the server has agreed.
  static connect(url, onMessage, onClose) {
    const {hostname, port, pathname} = new URL(url);
    const key = crypto.randomBytes(16).toString('base64');
    return new Promise((resolve, reject) => {
      const socket = net.connect(Number(port), hostname);
      let head = Buffer.alloc(0), client = null;
      socket.on('error', failure => (client ? client.closed(failure) : reject(failure)));
      socket.on('close', () => (client ? client.closed(new Error('the connection closed')) : reject(new Error(`${url} closed the connection`))));
      socket.on('connect', () => socket.write(`GET ${pathname} HTTP/1.1\r\nHost: ${hostname}:${port}\r\n` +
          `Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: ${key}\r\nSec-WebSocket-Version: 13\r\n\r\n`));
      socket.on('data', chunk => {
        if (client) return client.received(chunk);
        head = Buffer.concat([head, chunk]);
        const end = head.indexOf('\r\n\r\n');
        if (end < 0) return undefined;
        const lines = head.subarray(0, end).toString('latin1').split('\r\n');
        const accept = crypto.createHash('sha1').update(key + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11').digest('base64');
        if (!/^HTTP\/1\.1 101/.test(lines[0]) || !lines.some(line => line.toLowerCase() === `sec-websocket-accept: ${accept.toLowerCase()}`)) {
          socket.destroy();
          return reject(new Error(`${url} refused the WebSocket: ${lines[0]}`));
        }
        client = new WebSocketClient(socket, onMessage, onClose);
        resolve(client);
        if (head.length > end + 4) client.received(head.subarray(end + 4));
        return undefined;
      });
    });
  }

  constructor(socket, onMessage, onClose) {
    this.socket = socket;
    this.onMessage = onMessage;
    this.onClose = onClose;
    this.input = Buffer.alloc(0);
    this.fragments = [];
    this.ended = false;
  }

  send(text) { this.frame(OPCODE.text, Buffer.from(text, 'utf8')); }

  close() {
    if (this.ended) return;
    this.frame(OPCODE.close, Buffer.alloc(0));
    this.socket.end();
  }

  // A client's frames are masked, as the protocol demands.
  frame(opcode, payload) {
    if (this.socket.destroyed) return;
    const mask = crypto.randomBytes(4);
    let header;
    if (payload.length < 126) {
      header = Buffer.from([0x80 | opcode, 0x80 | payload.length]);
    } else if (payload.length < 0x10000) {
      header = Buffer.alloc(4);
      header.writeUInt16BE(payload.length, 2);
      header[0] = 0x80 | opcode;
      header[1] = 0x80 | 126;
    } else {
      header = Buffer.alloc(10);
      header.writeBigUInt64BE(BigInt(payload.length), 2);
      header[0] = 0x80 | opcode;
      header[1] = 0x80 | 127;
    }
    const masked = Buffer.alloc(payload.length);
    for (let i = 0; i < payload.length; ++i) masked[i] = payload[i] ^ mask[i & 3];
    this.socket.write(Buffer.concat([header, mask, masked]));
  }

  received(chunk) {
    this.input = this.input.length ? Buffer.concat([this.input, chunk]) : chunk;
    for (;;) {
      if (this.input.length < 2) return;
      const fin = (this.input[0] & 0x80) !== 0, opcode = this.input[0] & 0x0F;
      let length = this.input[1] & 0x7F, at = 2;
      if (length === 126) {
        if (this.input.length < 4) return;
        length = this.input.readUInt16BE(2);
        at = 4;
      } else if (length === 127) {
        if (this.input.length < 10) return;
        length = Number(this.input.readBigUInt64BE(2));
        at = 10;
      }
      if (this.input.length < at + length) return;
      const payload = this.input.subarray(at, at + length);
      this.input = this.input.subarray(at + length);
      if (opcode === OPCODE.ping) {
        this.frame(OPCODE.pong, payload);
      } else if (opcode === OPCODE.close) {
        this.closed(new Error('the browser closed the connection'));
        this.socket.end();
      } else if (opcode === OPCODE.text || opcode === OPCODE.continuation) {
        this.fragments.push(Buffer.from(payload));
        if (fin) {
          const text = Buffer.concat(this.fragments).toString('utf8');
          this.fragments = [];
          this.onMessage(text);
        }
      }
    }
  }

  closed(reason) {
    if (this.ended) return;
    this.ended = true;
    this.onClose(reason);
  }
}

module.exports = {WebSocketClient};
