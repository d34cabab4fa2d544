"""A router that answers every question of NAT-PMP and UPnP IGD, but with
nonsense: datagrams of random bytes and lengths on the NAT-PMP port, and on
SSDP a device whose description and SOAP answers are malformed, huge, or
dribble out slowly (several seconds). Run inside the lab's router namespace, on its LAN
address only; stops when killed.

usage: garbage_router.py LAN_ADDRESS
"""
import random
import socket
import socketserver
import struct
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

lan = sys.argv[1]
http_port = 5000
rng = random.Random(20)


def nat_pmp():
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((lan, 5351))
    while True:
        request, peer = sock.recvfrom(64)
        kind = rng.randrange(4)
        if kind == 0:
            answer = bytes(rng.randrange(256) for _ in range(rng.randrange(0, 1200)))
        elif kind == 1:  # the right header, cut short
            answer = struct.pack("!BBH", 0, 128 + (request[1] if len(request) > 1 else 0), 0)
        elif kind == 2:  # a mapping answer for a port nobody asked about
            answer = struct.pack("!BBHIHHI", 0, 130, 0, 1, 1, 65535, 0xFFFFFFFF)
        else:  # an address answer of another version
            answer = struct.pack("!BBHI4s", 7, 128, 0, 1, bytes([10, 0, 0, 1]))
        sock.sendto(answer, peer)


def ssdp():
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("", 1900))
    group = socket.inet_aton("239.255.255.250") + socket.inet_aton(lan)
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, group)
    while True:
        _, peer = sock.recvfrom(2048)
        answer = ("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\n"
                  "ST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n"
                  "USN: uuid:garbage::urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n"
                  f"LOCATION: http://{lan}:{http_port}/rootDesc.xml\r\n\r\n")
        sock.sendto(answer.encode(), peer)


ROOT = (
    '<?xml version="1.0"?><root xmlns="urn:schemas-upnp-org:device-1-0"><device>'
    "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>"
    "<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>"
    "<serviceList><service><serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>"
    "<controlURL>/cif</controlURL><SCPDURL>/scpd.xml</SCPDURL></service></serviceList>"
    "<deviceList><device><deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>"
    "<serviceList><service><serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
    "<controlURL>/ctl</controlURL><SCPDURL>/scpd.xml</SCPDURL></service></serviceList>"
    "</device></deviceList></device></deviceList>"
    "<friendlyName>" + "x" * 200000 + "</friendlyName></device></root>")


def soap(body):
    return ('<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/">'
            f"<s:Body>{body}</s:Body></s:Envelope>")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, text, slowly=False):
        data = text.encode()
        self.send_response(200)
        self.send_header("Content-Type", 'text/xml; charset="utf-8"')
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if slowly:
            for start in range(0, len(data), 64):
                self.wfile.write(data[start:start + 64])
                self.wfile.flush()
                time.sleep(0.05)
        else:
            self.wfile.write(data)

    def do_GET(self):
        self.answer(ROOT if self.path == "/rootDesc.xml" else "<scpd/>")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        self.rfile.read(min(length, 1 << 20))
        action = self.headers.get("SOAPAction", "")
        if "GetStatusInfo" in action:  # says it is connected, so that the client goes on asking
            self.answer(soap("<u:GetStatusInfoResponse><NewConnectionStatus>Connected</NewConnectionStatus>"
                             "<NewLastConnectionError>ERROR_NONE</NewLastConnectionError>"
                             "<NewUptime>1</NewUptime></u:GetStatusInfoResponse>"))
        elif "GetExternalIPAddress" in action:
            address = rng.choice(["80.100.100.1" * 700, "80.100.100.1.", "", "\0" * 40, "999.1.1.1"])
            self.answer(soap("<u:GetExternalIPAddressResponse><NewExternalIPAddress>" + address
                             + "</NewExternalIPAddress></u:GetExternalIPAddressResponse>"),
                        slowly=len(address) > 1000)
        elif "GetSpecificPortMappingEntry" in action:
            self.answer(soap("<u:R><NewInternalPort>" + "9" * 100000 + "</NewInternalPort>"
                             "<NewInternalClient>" + "1" * 100000 + "</NewInternalClient>"
                             "<NewPortMappingDescription>" + "d" * 1000000 + "</NewPortMappingDescription>"
                             "<NewLeaseDuration>-1</NewLeaseDuration></u:R>"))
        else:  # AddPortMapping and the rest: a fault with a code no one can read
            self.answer(soap("<s:Fault><detail><UPnPError><errorCode>" + "7" * 3000
                             + "</errorCode></UPnPError></detail></s:Fault>" + "\0" * 5000))


class Server(ThreadingHTTPServer):
    daemon_threads = True


for target in (nat_pmp, ssdp):
    threading.Thread(target=target, daemon=True).start()
Server((lan, http_port), Handler).serve_forever()
