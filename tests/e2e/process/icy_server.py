"""A small internet-radio server on 127.0.0.1 for end-to-end tests.

It serves one MP3 as a live stream (no Content-Length): a first burst of `burst_seconds`,
then at about its own bit rate, the way a radio server does. A client that asks for ICY metadata
("Icy-MetaData: 1") gets an "icy-metaint" header and a metadata block after every `metaint`
bytes of audio; `titles` says which block carries which StreamTitle (block 1 is the first),
the others are empty. When the MP3 has been sent the connection closes.
"""

import http.server
import threading
import time


def metadata_block(title):
    if title is None:
        return b"\x00"
    text = ("StreamTitle='%s';" % title).encode("utf-8")
    text += b"\x00" * (-len(text) % 16)
    return bytes([len(text) // 16]) + text


class IcyServer:
    def __init__(self, mp3, byte_rate, metaint, titles, burst_seconds):
        self.mp3 = mp3
        self.byte_rate = byte_rate
        self.metaint = metaint
        self.titles = dict(titles)
        self.burst_bytes = int(burst_seconds * byte_rate)
        self._stopping = threading.Event()
        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), self._handler_class())
        self._httpd.daemon_threads = True
        self._thread = threading.Thread(target=self._httpd.serve_forever, daemon=True)

    def url(self, path="/stream"):
        return "http://127.0.0.1:%d%s" % (self._httpd.server_address[1], path)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stopping.set()
        self._httpd.shutdown()
        self._httpd.server_close()

    def _chunks(self, with_metadata):
        """The body in pieces, each with the audio byte count it completes."""
        sent = 0
        block = 0
        while sent < len(self.mp3):
            step = self.metaint if with_metadata else 4096
            piece = self.mp3[sent:sent + step]
            sent += len(piece)
            if with_metadata and len(piece) == self.metaint:
                block += 1
                piece += metadata_block(self.titles.get(block))
            yield sent, piece

    def _handler_class(self):
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                if self.path != "/stream":
                    self.send_error(404)
                    return
                with_metadata = self.headers.get("Icy-MetaData") == "1"
                self.send_response(200)
                self.send_header("Content-Type", "audio/mpeg")
                self.send_header("icy-name", "Vireon Test Radio")
                if with_metadata:
                    self.send_header("icy-metaint", str(server.metaint))
                self.end_headers()
                start = time.monotonic()
                try:
                    for audio_sent, piece in server._chunks(with_metadata):
                        # Pace to the bit rate once the first burst is out.
                        due = start + max(0, audio_sent - server.burst_bytes) / server.byte_rate
                        if server._stopping.wait(max(0.0, due - time.monotonic())):
                            return
                        self.wfile.write(piece)
                        self.wfile.flush()
                except (BrokenPipeError, ConnectionResetError):
                    pass

        return Handler
